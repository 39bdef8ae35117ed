#pragma once

#include "platform/DataPacket.h"

#include <QString>
#include <array>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cnm::bench {

// The calls of a clerk's morning, in the order a clerk makes them.
enum class ClerkCall { OpenSession, Login, SelectCompany, ReadPage, PostEdit, ServerDate };
inline constexpr int clerkCallCount = 6;
QString clerkCallName(ClerkCall call);

// What the calls of one kind gave.
struct CallFigures {
    std::vector<double> milliseconds; // of each call that succeeded
    std::map<QString, int> refusals;  // the calls that failed, by their status

    int refused() const;
    // Of the calls that succeeded; 0 when none did.
    double percentile(double fraction) const;
    void add(const CallFigures& other);
};

// What one or more rounds of clerks gave.
struct LoadFigures {
    std::array<CallFigures, clerkCallCount> calls;
    double seconds = 0;   // from the start of each round to its last clerk's end
    int clerksServed = 0; // clerks every call of whom succeeded

    int refused() const;
    void add(const LoadFigures& other);
};

// A crowd of clerks on one server over TLS, each with a PTU record of its own to edit.
class ClerkLoad {
public:
    // Reads the PTU records once, to hand them out; raises Exception when that fails.
    ClerkLoad(int port, std::string authority);

    // `clerks` clerks start at once, each on a thread and a connection of its own, and each
    // opens a session, logs in, selects the company of its record, reads a page of 100 PTU
    // records, posts a new salary for its record and asks for the server's date. A clerk whose
    // call fails goes no further.
    LoadFigures round(int clerks);

private:
    void clerk(int index, double salary, std::latch& start, LoadFigures& figures,
               std::mutex& figuresMutex) const;

    int port_;
    std::string authority_;
    DataPacket records_;
    int rounds_ = 0;
};

} // namespace cnm::bench
