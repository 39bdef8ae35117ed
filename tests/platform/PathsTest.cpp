/*
 * Checks how paths written for a Windows installation are turned into paths below one base folder,
 * and how that folder is chosen. The path tests share a fixture that creates a temporary folder
 * and points ZUVERA_HOME at it, so lookups that compare upper and lower case meet only the entries
 * a test has made. Tables of inputs then go through suitePath(), which must return a path below
 * that folder or raise EConvertError. Environment changes are held by guard objects, so their
 * lifetimes decide which setting a call sees.
 */
#include "platform/Paths.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace cnm {
namespace {

// Sets an environment variable for the life of the object and puts back what was there.
class ScopedEnv {
public:
    // The old value is read in the initializer list, before the body overwrites it. An unset
    // variable is kept as nullopt, apart from one that was set to empty text.
    ScopedEnv(const char* name, const QString& value)
        : name_(name),
          saved_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt) {
        qputenv(name_, value.toLocal8Bit());
    }
    // Guards on the same variable must end in reverse order of creation, as nested scopes do;
    // otherwise an older value would be put back too early.
    ~ScopedEnv() {
        if (saved_)
            qputenv(name_, *saved_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time when it is destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<QByteArray> saved_;
};

class PathsTest : public ::testing::Test {
protected:
    // ASSERT_TRUE returns from this helper only. The test is marked as failed but runs on.
    void makeFolder(const QString& relative) { ASSERT_TRUE(QDir(home()).mkpath(relative)); }
    // Opening a file for writing does not create its parent folders, so makeFolder() has to come
    // first for a nested name.
    void makeFile(const QString& relative) {
        QFile file(home() + u'/' + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString home() const { return tempDir_.path(); }
    QString underHome(const QString& relative) const {
        return relative.isEmpty() ? home() : home() + u'/' + relative;
    }

    // Declared before the guard because the guard's initializer reads its path. Destruction runs
    // the other way, so the variable is restored before the folder is deleted.
    QTemporaryDir tempDir_;
    ScopedEnv zuveraHome_{"ZUVERA_HOME", tempDir_.path()};
};

struct PathCase {
    const char* input;
    const char* belowHome; // "" for the base folder itself
};

TEST_F(PathsTest, MapsSuitePathsUnderTheBaseFolder) {
    // The temporary folder is empty here, so names keep the case of the input. For example,
    // c:\zuvera\Consultas\Viejas\..\q1.kqb loses its prefix, Viejas and .. cancel out, and
    // Consultas/q1.kqb is left.
    const PathCase cases[] = {
        {R"(c:\Zuvera\Consultas\TFrmNmRuvel\q1.kqb)", "Consultas/TFrmNmRuvel/q1.kqb"},
        {R"(C:\ZuverA\Ayuda)", "Ayuda"},
        {R"(c:\zuvera\kdblocal\errayuda.html)", "kdblocal/errayuda.html"},
        {"C:/ZUVERA/Ayuda/indice.html", "Ayuda/indice.html"},
        {R"(c:\zuvera/Consultas\q1.kqb)", "Consultas/q1.kqb"},
        {R"(\zuvera\Ayuda)", "Ayuda"},
        {R"(\ZUVERA)", ""},
        {R"(c:\zuvera)", ""},
        {R"(c:\zuvera\)", ""},
        {R"(c:\zuvera\Ayuda\)", "Ayuda"},
        {"Ayuda//", "Ayuda"},
        {R"(Consultas\q1.kqb)", "Consultas/q1.kqb"},
        {"Consultas/q1.kqb", "Consultas/q1.kqb"},
        {".", ""},
        {R"(.\Consultas\.\q1.kqb)", "Consultas/q1.kqb"},
        {R"(c:\zuvera\Consultas\Viejas\..\q1.kqb)", "Consultas/q1.kqb"},
        {R"(a\b\..\..)", ""},
        {"Informes/Año 2024/nómina.pdf", "Informes/Año 2024/nómina.pdf"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(suitePath(QString::fromUtf8(c.input)), underHome(QString::fromUtf8(c.belowHome)));
    }
}

TEST_F(PathsTest, RejectsPathsThatLeaveTheBaseFolder) {
    // Leaving the base folder is refused even when the path comes back: c:\zuvera\..\zuvera\x
    // would end below it again. The prefix must also match a whole name, so c:\zuveraX\y is
    // refused.
    const char* const cases[] = {
        "..",
        R"(..\zuvera\x)",
        R"(Consultas\..\..\x)",
        R"(c:\zuvera\..\windows\win.ini)",
        R"(c:\zuvera\..\zuvera\x)",
        R"(d:\x)",
        "D:/zuvera/x",
        R"(c:\windows\system32)",
        R"(c:\zuveraX\y)",
        R"(c:\)",
        R"(c:zuvera\x)",
        R"(\windows\win.ini)",
        R"(\\server\share\x)",
        R"(c:\\zuvera\x)",
        R"(c:\zuvera\\x)",
        R"(Consultas\\..\x)",
    };
    for (const char* input : cases) {
        SCOPED_TRACE(input);
        try {
            suitePath(QString::fromUtf8(input));
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message has to quote the input as it was given, not a cleaned form of it.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(input))) << e.what();
        }
    }
}

TEST_F(PathsTest, RejectsAnEmptyPath) {
    EXPECT_THROW(suitePath(QString()), EConvertError);
    EXPECT_THROW(suitePath(QStringLiteral("  ")), EConvertError);
}

TEST_F(PathsTest, TakesTheCaseOfExistingEntries) {
    makeFolder(QStringLiteral("KDBLocal"));
    makeFile(QStringLiteral("KDBLocal/ErrAyuda.html"));
    // These two folders are separate entries only on a case-sensitive file system, which this test
    // therefore needs.
    makeFolder(QStringLiteral("Ayuda"));
    makeFolder(QStringLiteral("AYUDA"));

    // Parts that exist take their spelling from the disk, and the rest keep the input's:
    // kdblocal\Nueva\x.txt gives KDBLocal/Nueva/x.txt.
    const PathCase cases[] = {
        {R"(c:\zuvera\kdblocal\errayuda.html)", "KDBLocal/ErrAyuda.html"},
        {R"(KDBLOCAL\ERRAYUDA.HTML)", "KDBLocal/ErrAyuda.html"},
        {R"(kdblocal\Nueva\x.txt)", "KDBLocal/Nueva/x.txt"},
        {R"(kdblocal\..\KdbLocal)", "KDBLocal"},
        // An entry with the exact case wins over others that differ only in case.
        {"Ayuda", "Ayuda"},
        {"AYUDA", "AYUDA"},
        {"OtraCarpeta/x", "OtraCarpeta/x"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(suitePath(QString::fromUtf8(c.input)), underHome(QString::fromUtf8(c.belowHome)));
    }
    // Neither folder matches this spelling exactly, so either one is accepted.
    const QString anyCase = suitePath(QStringLiteral("ayuda"));
    EXPECT_TRUE(anyCase == underHome(QStringLiteral("Ayuda")) ||
                anyCase == underHome(QStringLiteral("AYUDA")))
        << anyCase.toStdString();
}

TEST_F(PathsTest, CleansAbsolutePosixPathsOnly) {
    EXPECT_EQ(suitePath(QStringLiteral("/home/x/../y//file.txt")),
              QStringLiteral("/home/y/file.txt"));
    EXPECT_EQ(suitePath(QStringLiteral("/srv/data/")), QStringLiteral("/srv/data"));
}

TEST_F(PathsTest, ZuveraHomeIsTheCleanedSetting) {
    {
        ScopedEnv trailing("ZUVERA_HOME", home() + QStringLiteral("/./sub/"));
        EXPECT_EQ(zuveraHome(), home() + QStringLiteral("/sub"));
        EXPECT_EQ(suitePath(QStringLiteral("x")), home() + QStringLiteral("/sub/x"));
    }
    // The inner guard has ended, so this also shows that the variable is read again on a later
    // call.
    EXPECT_EQ(zuveraHome(), home());
}

TEST_F(PathsTest, ZuveraHomeFallsBackToTheDataFolder) {
    const QString dataHome = home() + QStringLiteral("/xdg-data");
    ScopedEnv xdg("XDG_DATA_HOME", dataHome);
    ScopedEnv unset("ZUVERA_HOME", QString());

    EXPECT_EQ(localAppDataFolder(), dataHome);
    EXPECT_EQ(zuveraHome(), dataHome + QStringLiteral("/zuvera"));
    // Asking for the folder names must not create them; nothing else in this test makes this
    // folder.
    EXPECT_FALSE(QFileInfo::exists(dataHome));
}

TEST_F(PathsTest, ForceDirectoriesCreatesMissingParents) {
    const QString nested = home() + QStringLiteral("/a/b/c");
    EXPECT_TRUE(ForceDirectories(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(ForceDirectories(nested));

    // A plain file stands in the way both as a parent and as the target itself.
    makeFile(QStringLiteral("plain"));
    EXPECT_FALSE(ForceDirectories(home() + QStringLiteral("/plain/sub")));
    EXPECT_FALSE(ForceDirectories(home() + QStringLiteral("/plain")));
    EXPECT_FALSE(ForceDirectories(QString()));
}

TEST(JoinPathTest, PutsOneSlashBetween) {
    // Only slashes at the seam are merged: a// and //b give a/b, while the slash inside c/d stays.
    // A lone / is kept as the root.
    const struct {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},          {"a//", "//b", "a/b"},
        {"/", "b", "/b"},  {"", "b", "b"},     {"/x/y", "c/d", "/x/y/c/d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(joinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.joined));
    }
}

} // namespace
} // namespace cnm
