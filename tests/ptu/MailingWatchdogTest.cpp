// When the form gives up waiting for a mailing: only after six checks that found every record
// reported, and never for a server that has reported nothing.
#include "ptu/MailingWatchdog.h"

#include <gtest/gtest.h>
#include <vector>

namespace cnm {
namespace {

struct Checks {
    const char* name;
    std::vector<std::pair<int, int>> reportedOfTotal; // one pair a check
    int abandonedAtCheck;                             // 0: never
};

class MailingWatchdogTest : public testing::TestWithParam<Checks> {};

TEST_P(MailingWatchdogTest, AbandonsOnlyAfterSixChecksWithEveryRecordReported) {
    MailingWatchdog watchdog;
    int abandonedAt = 0;
    for (size_t i = 0; i < GetParam().reportedOfTotal.size() && abandonedAt == 0; ++i) {
        const auto [reported, total] = GetParam().reportedOfTotal[i];
        if (watchdog.check(reported, total))
            abandonedAt = int(i) + 1;
    }
    EXPECT_EQ(abandonedAt, GetParam().abandonedAtCheck);
}

std::vector<std::pair<int, int>> times(int count, std::pair<int, int> check) {
    return std::vector<std::pair<int, int>>(size_t(count), check);
}

std::vector<std::pair<int, int>> joined(std::vector<std::pair<int, int>> first,
                                        const std::vector<std::pair<int, int>>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

INSTANTIATE_TEST_SUITE_P(
    Mailing, MailingWatchdogTest,
    testing::Values(
        Checks{"EveryRecordReported", times(10, {4, 4}), 6},
        // An empty grid with a server still at work: "every record" holds from the start.
        Checks{"NothingReportedOfNothing", times(100, {0, 0}), 0},
        Checks{"StillAtWork", times(100, {3, 4}), 0},
        // The server's own count may be above the grid's.
        Checks{"MoreReportedThanTheGridHad", times(10, {5, 4}), 6},
        // Checks that found work left in between do not start the count again.
        Checks{"CountNeverReset",
               joined(joined(times(3, {4, 4}), times(5, {3, 4})), times(3, {4, 4})), 11}),
    [](const testing::TestParamInfo<Checks>& info) { return info.param.name; });

} // namespace
} // namespace cnm
