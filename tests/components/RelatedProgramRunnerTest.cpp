// Related programs started for real: a program of the test's own that writes down its
// arguments, and web addresses caught by a handler of the test's own instead of a browser, with
// the parameters library built beside the client libraries.
#include "components/RelatedProgramRunner.h"

#include "components/ParameterScrambling.h"
#include "platform/Exceptions.h"
#include "tests/components/RelatedProgramFixtures.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Runs RelatedProgramRunner with three helpers in place: ArgumentRecorder notes what a started
// program receives, PrivateRuntimeFolder shows what the parameters library stored, and
// OpenedAddresses collects the web addresses. A program gets the condition as its one argument and
// its parameters through the library, while a web address gets both joined in one stored text. The
// helpers are built before the run, since they must be in place when it starts a program, stores a
// text or opens an address. failureOf turns a thrown Exception into its message and gives an empty
// string when nothing was thrown.
QString failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Exception& error) {
        return error.message();
    }
    return {};
}

TEST(RelatedProgramRunner, StartsAProgramWithTheConditionAsItsOnlyArgument) {
    test::ArgumentRecorder program;
    test::PrivateRuntimeFolder runtime;
    // What a shell would split, expand or run stays one argument, as it was.
    const QString condition = QStringLiteral(
        "AND UPPER(NRO_CONT) = UPPER ('O''Brien; $(touch pwned) `id` \"x\" | y > z')");
    RelatedProgramRunner().run(program.program(), condition);
    // arguments() itself waits for the program to write its record, so no sleep is needed here.
    // The one-element list also catches a condition that was split, for example at the blank after
    // AND.
    EXPECT_EQ(program.arguments(), QStringList{condition});
    EXPECT_FALSE(runtime.keptText()) << "a program's link hands no parameters";
}

TEST(RelatedProgramRunner, AProgramsParametersGoThroughTheLibraryNeverOnItsCommandLine) {
    test::ArgumentRecorder program;
    test::PrivateRuntimeFolder runtime;
    const QString parameters = QStringLiteral("ADMIN clave 1C");
    RelatedProgramRunner().run(program.program(), QStringLiteral("AND COD_EMPL=7"), parameters);
    EXPECT_EQ(program.arguments(), QStringList{QStringLiteral("AND COD_EMPL=7")});
    ASSERT_TRUE(runtime.keptText());
    // Checked both ways: the stored text must differ from the parameters, and unscrambling it must
    // give them back exactly.
    EXPECT_NE(*runtime.keptText(), parameters) << "kept scrambled";
    EXPECT_EQ(unscrambleParameters(*runtime.keptText()), parameters);
}

TEST(RelatedProgramRunner, AnAddressOpensWithItsParametersKeptScrambledFirst) {
    test::PrivateRuntimeFolder runtime;
    test::OpenedAddresses opened;
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"http://intranet.example/ZNmContr", "http://intranet.example/ZNmContr"},
        {"HTTPS://Intranet.Example/zuvera/contratos?empresa=1",
         "https://intranet.example/zuvera/contratos?empresa=1"},
        {"  http://10.0.0.7:8080/web  ", "http://10.0.0.7:8080/web"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        // One receiver serves all the cases, so the previous address has to go before the list is
        // compared with a single one.
        opened.urls.clear();
        RelatedProgramRunner().run(QString::fromLatin1(test.path),
                                   QStringLiteral("AND ANO_EJER=2024"), QStringLiteral("ADMIN 1C"));
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QString::fromLatin1(test.url))});
        ASSERT_TRUE(runtime.keptText());
        EXPECT_EQ(unscrambleParameters(*runtime.keptText()),
                  QStringLiteral("ADMIN 1C AND ANO_EJER=2024"));
    }
    // Without parameters of its own the condition alone is kept, replacing the last text.
    RelatedProgramRunner().run(QStringLiteral("http://intranet.example/x"),
                               QStringLiteral("AND COD_EMPL=7"));
    EXPECT_EQ(unscrambleParameters(*runtime.keptText()), QStringLiteral("AND COD_EMPL=7"));
}

TEST(RelatedProgramRunner, AFailureNamesWhatFailedAndStartsNothing) {
    test::PrivateRuntimeFolder runtime;
    test::OpenedAddresses opened;
    QTemporaryDir files;
    const QString plain = files.filePath(QStringLiteral("not-a-program"));
    // Opening for writing creates an empty file without execute permission, so the path exists but
    // cannot be started.
    QFile(plain).open(QIODevice::WriteOnly);
    QTemporaryDir noLibrary;
    const QString closedRuntime = files.filePath(QStringLiteral("closed"));
    QDir().mkdir(closedRuntime);
    // Mode 0750 leaves the owner free to write, so the refusal expected at the end comes from the
    // access the group has.
    QFile::setPermissions(closedRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup);
    const struct {
        const char* name;
        QString path;
        QString libraryFolder;
        QString message;
    } cases[] = {
        {"missing program",
         QStringLiteral("/opt/zuvera/ZNmContr"),
         {},
         QStringLiteral("The program /opt/zuvera/ZNmContr was not found")},
        {"program of the other desktop",
         QStringLiteral("C:\\Zuvera\\ZNmContr.exe"),
         {},
         QStringLiteral("The program C:\\Zuvera\\ZNmContr.exe was not found")},
        {"not executable", plain, {}, QStringLiteral("The program %1 was not found").arg(plain)},
        {"a folder",
         files.path(),
         {},
         QStringLiteral("The program %1 was not found").arg(files.path())},
        {"no path", QString(), {}, QStringLiteral("The related program has no path")},
        {"another scheme",
         QStringLiteral("file:///srv/HTTP/run.desktop"),
         {},
         QStringLiteral("file:///srv/HTTP/run.desktop is not a web address")},
        {"no host",
         QStringLiteral("http:///ZNmContr"),
         {},
         QStringLiteral("http:///ZNmContr is not a web address")},
        {"missing library", QStringLiteral("http://intranet.example/x"), noLibrary.path(),
         QStringLiteral("Cannot load the library libZOpParams.so")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString message = failureOf([&] {
            RelatedProgramRunner(test.libraryFolder).run(test.path, QStringLiteral("AND A=1"));
        });
        // Comparing the beginning leaves room for details after it. A run that threw nothing gives
        // an empty message, which fails here too.
        EXPECT_TRUE(message.startsWith(test.message)) << message.toStdString();
        EXPECT_TRUE(opened.urls.isEmpty());
        EXPECT_FALSE(runtime.keptText());
    }

    // Done after the loop, so that the cases above still run with the private folder.
    qputenv("XDG_RUNTIME_DIR", closedRuntime.toLocal8Bit());
    EXPECT_EQ(failureOf([] {
                  RelatedProgramRunner().run(QStringLiteral("http://intranet.example/x"),
                                             QStringLiteral("AND A=1"));
              }),
              QStringLiteral("The library libZOpParams.so could not keep the parameters: "
                             "Permission denied"));
    EXPECT_TRUE(opened.urls.isEmpty()) << "the address waits for its parameters";
    EXPECT_TRUE(QDir(closedRuntime).isEmpty());
}

} // namespace
} // namespace cnm
