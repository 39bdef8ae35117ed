// Where the libraries the module loads by name stand, in real folders with real files.
#include "remote/LinkedLibraries.h"

#include "contract/InProcessServer.h"
#include "plugins/ZOpParams.h"
#include "remote/ClientLibraryFolder.h"
#include "tests/support/EmbeddedSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Checks which files the module expects for the libraries it loads by name, and whether each is
// reported as loaded, found or missing. linkedLibraries gives the names, locateLinkedLibraries
// turns them into paths in one folder, and locationOf picks an entry by name. The folder tests
// hold an embedded session, so the in-process server is already loaded when they look. Looking
// must not load anything, which loadedInProcess confirms with the dynamic loader.
LibraryLocation locationOf(const QList<LibraryLocation>& locations, const QString& name) {
    for (const LibraryLocation& location : locations)
        if (location.library.name == name)
            return location;
    ADD_FAILURE() << "not listed: " << name.toStdString();
    return {};
}

bool loadedInProcess(const QString& path) {
    // With RTLD_NOLOAD, dlopen gives a handle only for a library the process already has, so
    // asking does not change the answer. A handle still counts as a reference, which dlclose gives
    // back.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

const QString inProcessServer = QString::fromLatin1(InProcessServerLibrary);

TEST(LinkedLibrariesTest, NamesAreTheFilesTheLoadersOpen) {
    QStringList names;
    for (const LinkedLibrary& library : linkedLibraries()) {
        names.append(library.name);
        EXPECT_FALSE(library.purpose.isEmpty()) << library.name.toStdString();
    }
    // The comparison covers the order too, with the in-process server last.
    EXPECT_EQ(names, (QStringList{"ZOprGrafica", "ZOpError", "ZOpCorreo", "ZOpManRepo", "ZOpParams",
                                  "ZOpNota", "ZOpGnFunci", inProcessServer}));
    // The folder need not exist: only the way a path is put together is checked here.
    const QList<LibraryLocation> here = locateLinkedLibraries(QStringLiteral("/x"));
    EXPECT_EQ(locationOf(here, QStringLiteral("ZOpParams")).path,
              QStringLiteral("/x/" ZOP_PARAMS_LIBRARY));
    // The in-process server is listed by its bare name, and the file name adds "lib" in front and
    // ".so" behind.
    EXPECT_EQ(locationOf(here, inProcessServer).path,
              QStringLiteral("/x/lib") + inProcessServer + QStringLiteral(".so"));
}

class LinkedLibrariesInFolders : public testing::Test {
protected:
    // Only builds the path; nothing is created there.
    QString place(const QString& fileName) const { return QDir(folder.path()).filePath(fileName); }

    test::EmbeddedSession session; // loads the in-process server from the client's folder
    QTemporaryDir folder;
};

TEST_F(LinkedLibrariesInFolders, TheClientFolderHasTheBuiltLibrariesAndTheLoadedServer) {
    const QString clientFolder = clientLibraryFolder();
    const QList<LibraryLocation> locations = locateLinkedLibraries(clientFolder);
    // A missing library keeps its entry, so the two lists are equally long.
    ASSERT_EQ(locations.size(), linkedLibraries().size());

    const LibraryLocation server = locationOf(locations, inProcessServer);
    EXPECT_EQ(server.state, LibraryState::Loaded);
    EXPECT_EQ(server.path,
              QDir(clientFolder)
                  .filePath(QStringLiteral("lib") + inProcessServer + QStringLiteral(".so")));
    const LibraryLocation params = locationOf(locations, QStringLiteral("ZOpParams"));
    // The file stands in the folder but nobody has opened it, so it is found and not loaded.
    EXPECT_EQ(params.state, LibraryState::Found);
    EXPECT_FALSE(loadedInProcess(params.path)) << "looking loads nothing";
    const LibraryLocation errors = locationOf(locations, QStringLiteral("ZOpError"));
    EXPECT_EQ(errors.state, LibraryState::Missing);
    // A missing library still gives the path where it was looked for.
    EXPECT_EQ(errors.path, QDir(clientFolder).filePath(QStringLiteral("libZOpError.so")));
}

TEST_F(LinkedLibrariesInFolders, OnlyAReadableFileCountsAndOnlyTheLoadedFileIsLoaded) {
    // A copy of the library the process runs is another file: found, not loaded.
    const QString clientFolder = clientLibraryFolder();
    // The copy keeps the file name, so only the folder tells it from the loaded one. A check by
    // name alone would wrongly call it loaded.
    const QString serverFile = QStringLiteral("lib") + inProcessServer + QStringLiteral(".so");
    ASSERT_TRUE(QFile::copy(QDir(clientFolder).filePath(serverFile), place(serverFile)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOP_PARAMS_BUILT_LIBRARY),
                            place(QStringLiteral(ZOP_PARAMS_LIBRARY))));
    // Neither a folder nor a link to nothing is a library.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("libZOpError.so")));
    // The first argument is the link's target, which is never created, and the second is the link
    // itself.
    ASSERT_TRUE(
        QFile::link(place(QStringLiteral("gone.so")), place(QStringLiteral("libZOpCorreo.so"))));
    // A file that is no library is still found: loading it is what tells.
    QFile notALibrary(place(QStringLiteral("libZOpNota.so")));
    ASSERT_TRUE(notALibrary.open(QIODevice::WriteOnly));
    notALibrary.write("not a shared object");
    // Closed before the search, so that the text is in the file by then.
    notALibrary.close();

    // Each name with the state expected in the temporary folder. Nothing was placed there for
    // ZOpGnFunci, which is the plain missing case.
    struct Case {
        QString name;
        LibraryState state;
    };
    const Case cases[] = {
        {inProcessServer, LibraryState::Found},
        {QStringLiteral("ZOpParams"), LibraryState::Found},
        {QStringLiteral("ZOpError"), LibraryState::Missing},
        {QStringLiteral("ZOpCorreo"), LibraryState::Missing},
        {QStringLiteral("ZOpNota"), LibraryState::Found},
        {QStringLiteral("ZOpGnFunci"), LibraryState::Missing},
    };
    const QList<LibraryLocation> locations = locateLinkedLibraries(folder.path());
    for (const Case& c : cases) {
        const LibraryLocation location = locationOf(locations, c.name);
        EXPECT_EQ(location.state, c.state) << c.name.toStdString();
        // The added slash keeps a sibling folder whose name merely begins the same from matching.
        EXPECT_TRUE(location.path.startsWith(QDir(folder.path()).absolutePath() + u'/'))
            << location.path.toStdString();
    }
    // Asked after the search, to show that finding the copy did not load it.
    EXPECT_FALSE(loadedInProcess(place(QStringLiteral(ZOP_PARAMS_LIBRARY))));
}

} // namespace
} // namespace cnm
