// GoogleTest main for tests that need a QApplication. No application is created while the
// runner only lists the tests, since listing runs without the test environment.
#include <QApplication>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>

namespace {

std::ptrdiff_t threadCount() {
    std::error_code error;
    const std::filesystem::directory_iterator tasks("/proc/self/task", error);
    return error ? 1 : std::distance(begin(tasks), end(tasks));
}

// Qt's painting threads are told to stop when the application goes, and end a moment later,
// freeing what Qt keeps for them as they end. The leak check at exit must not run before.
void waitForTheOtherThreads() {
    using namespace std::chrono_literals;
    for (int tries = 0; tries < 50 && threadCount() > 1; ++tries)
        std::this_thread::sleep_for(10ms);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> application;
    if (!GTEST_FLAG_GET(list_tests))
        application = std::make_unique<QApplication>(argc, argv);
    const int result = RUN_ALL_TESTS();
    application.reset();
    waitForTheOtherThreads();
    return result;
}
