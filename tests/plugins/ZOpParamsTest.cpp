// The parameters library as the module loads it: by name, from the built file. What it keeps is
// in the user's runtime folder, readable by the user alone, and it keeps nothing where that
// folder is missing or open to others.
#include "plugins/ZOpParams.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ZOpParamsTest : public testing::Test {
protected:
    void SetUp() override {
        library.setFileName(QStringLiteral(ZOP_PARAMS_BUILT_LIBRARY));
        ASSERT_TRUE(library.load()) << library.errorString().toStdString();
        // The header gives only the function's type; the address comes from the loaded library.
        setParams = reinterpret_cast<decltype(&SetParams)>(library.resolve("SetParams"));
        ASSERT_NE(setParams, nullptr);
        ASSERT_TRUE(runtime.isValid());
        runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        // The library is already loaded at this point, so it has to look the variable up when it
        // is called.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", runtimeBefore); }

    QString kept() const { return runtime.filePath(QStringLiteral(ZOP_PARAMS_FILE)); }
    // Gives empty bytes for a file that cannot be opened as well as for an empty one.
    QByteArray read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Hidden and system entries are included so that a leftover temporary file would be seen.
    QStringList entries() const {
        return QDir(runtime.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QLibrary library;
    decltype(&SetParams) setParams = nullptr;
    QTemporaryDir runtime; // made for the user alone, as a runtime folder is
    QByteArray runtimeBefore;
};

TEST_F(ZOpParamsTest, KeepsTheLatestTextForTheUserAlone) {
    ASSERT_EQ(setParams("W\xc3\xb1 first"), 0);
    ASSERT_EQ(setParams("second, shorter"), 0);
    EXPECT_EQ(read(kept()), QByteArray("second, shorter"));
    struct stat status {};
    ASSERT_EQ(stat(kept().toLocal8Bit().constData(), &status), 0);
    // The mask drops the file type but keeps the special bits, so the mode must be exactly read
    // and write for the owner.
    EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(S_IRUSR | S_IWUSR));
    EXPECT_EQ(entries(), QStringList{QStringLiteral(ZOP_PARAMS_FILE)}) << "no file left behind";
    // An empty text must replace the 15 bytes kept before.
    ASSERT_EQ(setParams(""), 0);
    EXPECT_EQ(read(kept()), QByteArray());
}

TEST_F(ZOpParamsTest, KeepsNothingWithoutAPrivateRuntimeFolder) {
    QTemporaryDir elsewhere;
    const QString plainFile = elsewhere.filePath(QStringLiteral("file"));
    // Opening creates the file; the temporary object closes it again at the end of the statement.
    QFile(plainFile).open(QIODevice::WriteOnly);
    const QString open = elsewhere.filePath(QStringLiteral("open"));
    QDir().mkdir(open);
    // Full access for the owner plus read and enter for others, which is enough for the folder to
    // be refused with EACCES.
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* text;
        int error;
    };
    const Case cases[] = {
        {"no runtime folder", [] { qunsetenv("XDG_RUNTIME_DIR"); }, "x", ENOENT},
        {"relative folder", [] { qputenv("XDG_RUNTIME_DIR", "run/user"); }, "x", ENOENT},
        {"missing folder", [&] { qputenv("XDG_RUNTIME_DIR", (open + "/gone").toLocal8Bit()); }, "x",
         ENOENT},
        {"a file", [&] { qputenv("XDG_RUNTIME_DIR", plainFile.toLocal8Bit()); }, "x", ENOTDIR},
        {"open to others", [&] { qputenv("XDG_RUNTIME_DIR", open.toLocal8Bit()); }, "x", EACCES},
        {"no text", [] {}, nullptr, EINVAL},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Undoes the previous case's change. The null text case relies on this: its folder is
        // valid, so EINVAL can only come from the text.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        test.prepare();
        EXPECT_EQ(setParams(test.text), test.error);
        EXPECT_TRUE(entries().isEmpty());
        // The folder open to others must stay empty as well, not just the private one.
        EXPECT_TRUE(QDir(open).isEmpty());
    }
}

TEST_F(ZOpParamsTest, ALinkPlantedUnderTheFilesNameIsReplacedNotFollowed) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    {
        // The inner scope closes the file, and so flushes it, before the link is made.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    // Puts a link to the target where the library keeps its file. Writing through it would change
    // "untouched"; afterwards the name must be a regular file of its own.
    ASSERT_TRUE(QFile::link(target, kept()));
    ASSERT_EQ(setParams("kept"), 0);
    EXPECT_EQ(read(target), QByteArray("untouched"));
    EXPECT_FALSE(QFileInfo(kept()).isSymLink());
    EXPECT_EQ(read(kept()), QByteArray("kept"));
}

} // namespace
