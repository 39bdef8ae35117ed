// Every test runs with its own folders and the sanitizer options: a variable missing here
// means a test may write into the user's home or run with the sanitizers' defaults.
#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(TestEnvironmentTest, EveryVariableArrives) {
    const QString home = QDir::cleanPath(qEnvironmentVariable("ZUVERA_HOME"));
    ASSERT_FALSE(home.isEmpty());
    const QString tree = QDir::cleanPath(home + QStringLiteral("/.."));
    for (const char* folder :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString value = QDir::cleanPath(qEnvironmentVariable(folder));
        EXPECT_TRUE(value.startsWith(tree + u'/')) << folder << " = " << value.toStdString();
    }
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EXPECT_TRUE(qEnvironmentVariable("ASAN_OPTIONS").contains(QStringLiteral("detect_leaks")));
    EXPECT_TRUE(qEnvironmentVariable("LSAN_OPTIONS").contains(QStringLiteral("suppressions=")));
    EXPECT_TRUE(qEnvironmentVariable("UBSAN_OPTIONS").contains(QStringLiteral("halt_on_error=1")));
}

} // namespace
