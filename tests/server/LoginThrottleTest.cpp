// The login throttle on a clock of the test's own: delays, what they apply to, and forgetting.
#include "server/LoginThrottle.h"

#include <gtest/gtest.h>

namespace cnm::server {
namespace {

using namespace std::chrono_literals;
using Milliseconds = LoginThrottle::Milliseconds;

// The throttle reads the time from `now` through a function, and admit() reports a wait instead of
// sleeping, so the tests move the clock by hand and take no real time.
class LoginThrottleTest : public testing::Test {
protected:
    // With these values the delays run 250 ms, 500 ms, 1 s, 2 s and 4 s, and then stay at 4 s.
    static LoginThrottlePolicy policy() {
        LoginThrottlePolicy policy;
        policy.firstDelay = 250ms;
        policy.longestDelay = 4s;
        policy.longestSleep = 500ms;
        policy.forgetAfter = std::chrono::minutes(15);
        return policy;
    }

    // Asking does not count as a failure, so a test may call this repeatedly without lengthening
    // the next delay.
    Milliseconds wait(const QString& user, const QString& peer) {
        return throttle.admit(user, peer).wait;
    }

    LoginThrottle::Clock::time_point now{};
    // The function captures the fixture, not a copy of the time, so each change to `now` takes
    // effect on the next call.
    LoginThrottle throttle{policy(), [this] { return now; }};
};

TEST_F(LoginThrottleTest, EachFailureDoublesTheWaitUpToTheLongest) {
    const Milliseconds expected[] = {250ms, 500ms, 1s, 2s, 4s, 4s};
    for (Milliseconds delay : expected) {
        EXPECT_EQ(throttle.failed(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.7")), delay);
        EXPECT_EQ(wait(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.7")), delay);
        now += delay; // the next attempt comes once the wait is over
        EXPECT_EQ(wait(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.7")), 0ms);
    }
}

TEST_F(LoginThrottleTest, ShortWaitsAreSleptOutAndLongerOnesRefused) {
    throttle.failed(QStringLiteral("ADMIN"), {});
    throttle.failed(QStringLiteral("ADMIN"), {});
    // Two failures give 500 ms, exactly the longest sleep, and are still admitted: only a longer
    // wait is refused.
    const LoginThrottle::Admission slept = throttle.admit(QStringLiteral("ADMIN"), {});
    EXPECT_FALSE(slept.refused);
    EXPECT_EQ(slept.wait, 500ms);
    throttle.failed(QStringLiteral("ADMIN"), {});
    // The third failure set a 1 s delay. After 100 ms, 900 ms remain, which is above the 500 ms
    // limit, so the attempt is refused.
    now += 100ms;
    const LoginThrottle::Admission refused = throttle.admit(QStringLiteral("ADMIN"), {});
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.wait, 900ms);
}

TEST_F(LoginThrottleTest, TheUserAndTheAddressAreEachHeldBack) {
    throttle.failed(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.7"));
    struct Case {
        const char* user;
        const char* peer;
        Milliseconds wait;
    };
    // Names match without regard to case or surrounding spaces. A user or an address with a
    // failure is enough to hold the attempt back, and with neither there is no wait.
    const Case cases[] = {
        {"ADMIN", "10.0.0.7", 250ms},  {" admin ", "10.0.0.8", 250ms}, // the same user
        {"NOMINA", "10.0.0.7", 250ms},                                 // the same address
        {"NOMINA", "10.0.0.8", 0ms},   {"NOMINA", "", 0ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wait(QString::fromUtf8(c.user), QString::fromUtf8(c.peer)), c.wait)
            << c.user << " from " << c.peer;
}

TEST_F(LoginThrottleTest, TheRightPasswordForgetsTheUserButNotTheAddress) {
    throttle.failed(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.7"));
    throttle.failed(QStringLiteral("NOMINA"), QStringLiteral("10.0.0.7"));
    // Lets the waits run out, the longest being 500 ms for the address. The counts stay, as 15
    // minutes have not passed.
    now += 1s;
    throttle.succeeded(QStringLiteral("admin"));
    EXPECT_EQ(throttle.failed(QStringLiteral("ADMIN"), QStringLiteral("10.0.0.8")), 250ms);
    // The address failed twice before and goes on from there.
    EXPECT_EQ(throttle.failed(QStringLiteral("AUDITOR"), QStringLiteral("10.0.0.7")), 1s);
}

TEST_F(LoginThrottleTest, FailuresSideBySideBlockFromTheLatestOn) {
    for (int i = 0; i < 3; ++i)
        throttle.failed(QStringLiteral("ADMIN"), {});
    // The three delays do not add up to 1.75 s; the last one, 1 s, runs from the latest failure.
    EXPECT_EQ(wait(QStringLiteral("ADMIN"), {}), 1s);
}

TEST_F(LoginThrottleTest, AQuietUserIsForgotten) {
    for (int i = 0; i < 4; ++i)
        throttle.failed(QStringLiteral("ADMIN"), {});
    now += std::chrono::minutes(16);
    EXPECT_EQ(wait(QStringLiteral("ADMIN"), {}), 0ms);
    // The 2 s wait would be over after 16 minutes anyway. Starting again at 250 ms instead of 4 s
    // is what proves that the count was forgotten.
    EXPECT_EQ(throttle.failed(QStringLiteral("ADMIN"), {}), 250ms);
}

TEST_F(LoginThrottleTest, BeyondItsRoomTheLongestQuietGoFirst) {
    // Made-up user names must not grow the table without bound.
    LoginThrottlePolicy small = policy();
    small.remembered = 3;
    LoginThrottle bounded(small, [this] { return now; });
    for (const char* user : {"A", "B", "C", "D"}) {
        bounded.failed(QString::fromUtf8(user), {});
        // Gives each failure its own time, so A is clearly the longest quiet when D needs room.
        // Only 4 ms pass in all, well inside the 250 ms waits of the names kept.
        now += 1ms;
    }
    EXPECT_EQ(bounded.admit(QStringLiteral("A"), {}).wait, 0ms);
    for (const char* user : {"B", "C", "D"})
        EXPECT_GT(bounded.admit(QString::fromUtf8(user), {}).wait, 0ms) << user;
}

} // namespace
} // namespace cnm::server
