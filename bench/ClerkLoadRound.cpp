/*
 * Plays a crowd of clerks against a server and gathers the latency and refusals of their calls.
 * The ClerkLoad constructor reads the PTU records once; each round then starts one thread per
 * clerk, holds them at a latch until all are ready, and waits for them to end. A clerk collects
 * its figures in a local LoadFigures and merges them into the round's under a mutex, so its calls
 * are timed without contention for that lock. LoadFigures::add pools rounds, and percentiles are
 * taken from the pooled samples.
 */
#include "bench/ClerkLoadRound.h"

#include "platform/Exceptions.h"
#include "tests/server/network/LoadClient.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>

namespace cnm::bench {
namespace {

const QString ruvelProvider = QStringLiteral("DtsPNmRuvel");
// The statement of the module's dataset of PTU records.
const QString ruvelStatement = QStringLiteral("SELECT *\r\nFROM NM_RUVEL");
// Both the rows asked of the server and the count a full page must have. The name given for
// ReadPage spells out the same number.
constexpr int pageRows = 100;
// Hundreds of clerks: their threads need far less than the default 8 MiB of stack.
constexpr uint clerkStackBytes = 1 << 20;

// Ignores case, and raises instead of returning -1, so the result can index a record directly.
int fieldIndex(const DataPacket& packet, const QString& name) {
    for (int i = 0; i < packet.fields.size(); ++i)
        if (packet.fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    throw Exception(QStringLiteral("The PTU records have no field %1").arg(name));
}

} // namespace

QString clerkCallName(ClerkCall call) {
    switch (call) {
    case ClerkCall::OpenSession:
        return QStringLiteral("open session");
    case ClerkCall::Login:
        return QStringLiteral("login");
    case ClerkCall::SelectCompany:
        return QStringLiteral("select company");
    case ClerkCall::ReadPage:
        return QStringLiteral("read 100 rows");
    case ClerkCall::PostEdit:
        return QStringLiteral("post edit");
    case ClerkCall::ServerDate:
        return QStringLiteral("server date");
    }
    return {};
}

int CallFigures::refused() const {
    int count = 0;
    for (const auto& [status, calls] : refusals)
        count += calls;
    return count;
}

double CallFigures::percentile(double fraction) const {
    if (milliseconds.empty())
        return 0;
    // Works on a copy because nth_element reorders its range, while the method is const.
    std::vector<double> sorted = milliseconds;
    // Nearest rank, counted from zero: for 5 samples, 0.5 gives ceil(2.5) - 1 = 2, the third
    // smallest; for 50 samples, 0.99 gives ceil(49.5) - 1 = 49, the largest. The min below keeps
    // the position within the samples.
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())) - 1);
    const auto nth =
        sorted.begin() + static_cast<std::ptrdiff_t>(std::min(rank, sorted.size() - 1));
    std::nth_element(sorted.begin(), nth, sorted.end());
    return *nth;
}

void CallFigures::add(const CallFigures& other) {
    milliseconds.insert(milliseconds.end(), other.milliseconds.begin(), other.milliseconds.end());
    for (const auto& [status, calls] : other.refusals)
        refusals[status] += calls;
}

int LoadFigures::refused() const {
    int count = 0;
    for (const CallFigures& figures : calls)
        count += figures.refused();
    return count;
}

void LoadFigures::add(const LoadFigures& other) {
    for (int i = 0; i < clerkCallCount; ++i)
        calls[i].add(other.calls[i]);
    // Times add up because rounds are taken to run one after another, which makes clerks served
    // over seconds a rate for all of them.
    seconds += other.seconds;
    clerksServed += other.clerksServed;
}

ClerkLoad::ClerkLoad(int port, std::string authority)
    : port_(port), authority_(std::move(authority)) {
    test::LoadClient reader(port_, authority_);
    reader.openSession();
    if (!reader.logIn())
        throw Exception(QStringLiteral("The demo administrator cannot log in"));
    records_ = reader.server().GetRecords(ruvelProvider, {}, {}, -1);
    // clerk() picks its record by index modulo the row count, so an empty list must be stopped
    // here.
    if (records_.rows.isEmpty())
        throw Exception(QStringLiteral("The demo database has no PTU records"));
}

// Clerk i posts the round's base plus i: 1001000 to 1001049 for 50 clerks in the first round, from
// 1002000 in the second. The ranges of two rounds stay apart up to 1000 clerks.
LoadFigures ClerkLoad::round(int clerks) {
    // Every round stores new salaries, so that each post changes its record.
    const double salary = 1000000 + 1000 * ++rounds_;
    LoadFigures figures;
    std::mutex figuresMutex;
    // The extra place is for this thread, so the wall clock starts only once every clerk is ready.
    std::latch start(clerks + 1);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < clerks; ++i) {
        threads.emplace_back(
            QThread::create([&, i] { clerk(i, salary + i, start, figures, figuresMutex); }));
        // The stack size has to be set before start() to take effect.
        threads.back()->setStackSize(clerkStackBytes);
        threads.back()->start();
    }
    start.arrive_and_wait();
    QElapsedTimer wall;
    wall.start();
    // The threads use start, figures and figuresMutex on this stack by reference, so all must end
    // before the function returns.
    for (const auto& thread : threads)
        thread->wait();
    figures.seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    return figures;
}

void ClerkLoad::clerk(int index, double salary, std::latch& start, LoadFigures& figures,
                      std::mutex& figuresMutex) const {
    // More clerks than records share them; the key stays, so their posts never collide.
    const QList<Variant>& record = records_.rows[index % records_.rows.size()];
    // The company and the client are prepared before the latch, outside the timed calls.
    const Variant company = record[fieldIndex(records_, QStringLiteral("COD_EMPR"))];
    LoadFigures mine;
    test::LoadClient client(port_, authority_);
    // `work` gives the reason of a refusal the server made without failing the call.
    auto timed = [&](ClerkCall call, auto&& work) {
        QElapsedTimer timer;
        timer.start();
        QString refusal;
        try {
            refusal = work();
        } catch (const Exception&) {
            // An exception without a failing status to show gets a key of its own, so it still
            // counts as refused.
            const QString status = client.lastStatus();
            refusal =
                status.isEmpty() || status == u"OK" ? QStringLiteral("unreadable reply") : status;
        }
        // The enum's values index the array, so clerkCallCount has to keep pace with ClerkCall.
        CallFigures& kind = mine.calls[static_cast<int>(call)];
        if (refusal.isEmpty())
            kind.milliseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        else
            ++kind.refusals[refusal];
        return refusal.isEmpty();
    };
    start.arrive_and_wait();
    // The && chain stops at the first refusal, so later kinds can hold fewer calls: a clerk
    // refused at login adds nothing from SelectCompany on.
    const bool served =
        timed(ClerkCall::OpenSession,
              [&] {
                  client.openSession();
                  return QString();
              }) &&
        timed(ClerkCall::Login,
              [&] { return client.logIn() ? QString() : QStringLiteral("login refused"); }) &&
        timed(ClerkCall::SelectCompany,
              [&] {
                  client.server().AsignaEmpresa(company);
                  return QString();
              }) &&
        timed(ClerkCall::ReadPage,
              [&] {
                  const DataPacket page =
                      client.server().GetRecords(ruvelProvider, ruvelStatement, {}, pageRows);
                  return page.rows.size() == pageRows ? QString() : QStringLiteral("short page");
              }) &&
        timed(ClerkCall::PostEdit,
              [&] {
                  return client.postSalary(records_, record, salary).isEmpty()
                             ? QString()
                             : QStringLiteral("reconcile error");
              }) &&
        timed(ClerkCall::ServerDate, [&] {
            return client.server().BuscarFechaServidor().isEmptyOrNull() ? QStringLiteral("no date")
                                                                         : QString();
        });
    mine.clerksServed = served ? 1 : 0;
    std::lock_guard lock(figuresMutex);
    figures.add(mine);
}

} // namespace cnm::bench
