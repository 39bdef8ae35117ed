// The special folders over the XDG folders of a temporary home, and the paths built on them.
#include "remote/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace cnm {
namespace {

// Sets environment variables for a test's duration and puts back what was there.
class ScopedEnvironment {
public:
    void set(const char* name, const QString& value) {
        if (!saved_.count(name))
            saved_[name] = qEnvironmentVariableIsSet(name)
                               ? std::optional<QByteArray>(qgetenv(name))
                               : std::nullopt;
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? qputenv(name.c_str(), *value) : qunsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<QByteArray>> saved_;
};

// A home of the test's own, with every XDG folder inside it.
class SpecialFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        environment.set("HOME", home.path());
        environment.set("XDG_DATA_HOME", path("data"));
        environment.set("XDG_CONFIG_HOME", path("config"));
        environment.set("XDG_CACHE_HOME", path("cache"));
        environment.set("XDG_DATA_DIRS", path("system") + u':' + path("other"));
    }

    QString path(const QString& relative) const { return home.path() + u'/' + relative; }

    QTemporaryDir home;
    ScopedEnvironment environment;
};

TEST_F(SpecialFoldersTest, EachKnownIdentifierHasItsXdgFolder) {
    const std::pair<int, QString> cases[] = {
        {CsidlLocalAppData, path(QStringLiteral("data"))},
        {CsidlAppData, path(QStringLiteral("config"))},
        {CsidlInternetCache, path(QStringLiteral("cache"))},
        {CsidlCommonAppData, path(QStringLiteral("system"))},
        {CsidlProfile, home.path()},
        {CsidlPersonal, path(QStringLiteral("Documents"))},
        {CsidlDesktopDirectory, path(QStringLiteral("Desktop"))},
        {3, QString()}, // the control panel: no folder
        {-1, QString()},
        {9999, QString()},
    };
    for (const auto& [csidl, folder] : cases)
        EXPECT_EQ(CarpetaEspecial(csidl), folder) << "CSIDL " << csidl;
    // Asking creates nothing.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data"))));
}

TEST(NormalizarRuta, TakesBothSeparatorsAndCollapsesDoubledOnes) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(\\servidor\compartido\Zuvera\MailLog.txt)", "//servidor/compartido/Zuvera/MailLog.txt"},
        {"//servidor/compartido/MailLog.txt", "//servidor/compartido/MailLog.txt"},
        {R"(/home/ana/datos/\Trevalcor\Zuvera\Tmp\ZNmRuvel\MailLog.txt)",
         "/home/ana/datos/Trevalcor/Zuvera/Tmp/ZNmRuvel/MailLog.txt"},
        {R"(/home/ana//datos\\Tmp/MailLog.txt)", "/home/ana/datos/Tmp/MailLog.txt"},
        {R"(C:\Zuvera\Tmp\MailLog.txt)", "C:/Zuvera/Tmp/MailLog.txt"},
        {"  /tmp/datos/ MailLog.txt", "/tmp/datos/ MailLog.txt"}, // the folder part is trimmed
        {"/tmp/datos/", "/tmp/datos/"},
        {"MailLog.txt", "MailLog.txt"}, // no folder: stays relative
        {"", ""},
    };
    for (const auto& [path, normalised] : cases)
        EXPECT_EQ(NormalizarRuta(QString::fromUtf8(path)), QString::fromUtf8(normalised)) << path;
}

TEST_F(SpecialFoldersTest, MailLogGoesUnderTheDataFolderWhichIsCreatedOnRequest) {
    const QString relative = QStringLiteral(R"(\Trevalcor\Zuvera\Tmp\ZNmRuvel\MailLog.txt)");
    const QString expected = path(QStringLiteral("data/Trevalcor/Zuvera/Tmp/ZNmRuvel/MailLog.txt"));
    const QString folder = QFileInfo(expected).path();

    EXPECT_EQ(RutaLocalAppData(relative, false), expected);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data"))));

    EXPECT_EQ(RutaLocalAppData(relative, true), expected);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QFileInfo::exists(expected)); // the folder, not the file
    // Again, with the folder there already.
    EXPECT_EQ(RutaLocalAppData(relative, true), expected);

    // Without a relative part, the folder itself.
    EXPECT_EQ(RutaLocalAppData(QString(), false), path(QStringLiteral("data")));
    EXPECT_EQ(RutaCarpetaEspecial(CsidlAppData, QStringLiteral("Zuvera/ajustes.ini"), false),
              path(QStringLiteral("config/Zuvera/ajustes.ini")));
}

TEST_F(SpecialFoldersTest, AnUnknownFolderGivesNoPathAndCreatesNothing) {
    const QStringList before = QDir::root().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(RutaCarpetaEspecial(9999, QStringLiteral(R"(\Trevalcor\Zuvera\MailLog.txt)"), true),
              QString());
    EXPECT_EQ(QDir::root().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(SpecialFoldersTest, AFolderThatCannotBeMadeIsNoError) {
    // A file where the data folder should be: the path comes back, nothing is made.
    QFile blocker(path(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(RutaLocalAppData(QStringLiteral("Zuvera/MailLog.txt"), true),
              path(QStringLiteral("data/Zuvera/MailLog.txt")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("data"))).isFile());
}

} // namespace
} // namespace cnm
