// Remote calls against the in-process server.
#include "remote/RemoteCall.h"

#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "tests/support/EmbeddedSession.h"

#include <QFile>
#include <QStringView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

const QString signature = QStringView(server::DemoSignatureFile).toString();

class RemoteCallTest : public testing::Test {
protected:
    test::EmbeddedSession session;
    QTemporaryDir local;
};

TEST_F(RemoteCallTest, ReplyShapes) {
    Variant out;
    QString error;
    // Results follow the error text.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("GetFile"),
                                   VarArrayOf({signature}), out, error),
              0);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(out.count(), 1);
    EXPECT_TRUE(out[0].toBytes().startsWith("\x89PNG"));

    // No arguments: the request holds only the name, and the server says what is missing.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("GetFile"), Variant(), out,
                                   error),
              1);
    EXPECT_TRUE(error.contains(QStringLiteral("GetFile")));
    EXPECT_TRUE(out.isArray());
    EXPECT_EQ(out.count(), 0);

    // A reply of one element: the text, and no results.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("EnviarEmail"),
                                   VarArrayOf({1}), out, error),
              1);
    EXPECT_TRUE(error.contains(QStringLiteral("EnviarEmail")));
    EXPECT_EQ(out.count(), 0);
}

TEST_F(RemoteCallTest, ALostConnectionGivesTheLocalText) {
    session.connection().Close();
    Variant out = 5;
    QString error;
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("Enviar'Email"), Variant(),
                                   out, error),
              1);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Error al llamar la función remota 'Enviar''Email'\r\nError: ")))
        << qPrintable(error);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ValOfVarArrayTest, BoundsNullsAndDefaults) {
    const Variant array = VarArrayOf({1, Variant::null(), QStringLiteral("x")});
    struct Case {
        Variant value;
        int index;
        Variant fallback;
        Variant expected;
    };
    const Case cases[] = {
        {array, 0, Variant(), 1},
        {array, 2, 9, QStringLiteral("x")},
        {array, 1, 9, 9}, // a null element gives the default
        {array, 3, 9, 9}, // past the end
        {array, 3, Variant(), Variant::null()},
        {array, -1, 9, 9},
        {Variant(7), 0, 9, 9}, // not an array
        {array, 1, Variant::null(), Variant::null()},
    };
    for (const Case& c : cases) {
        Variant result = ValOfVarArray(c.value, c.index, c.fallback);
        EXPECT_EQ(result.type(), c.expected.type()) << c.index;
        EXPECT_TRUE(result == c.expected) << c.index;
    }
}

TEST_F(RemoteCallTest, RecibirArchivoWritesOnlyWholeFiles) {
    const QString target = local.filePath(QStringLiteral("firma.png"));
    QString error;
    ASSERT_TRUE(RecibirArchivo(signature, target, session.connection(), error))
        << qPrintable(error);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    const QString refused = local.filePath(QStringLiteral("nada.png"));
    EXPECT_FALSE(
        RecibirArchivo(QStringLiteral("../../etc/passwd"), refused, session.connection(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(refused));

    // A local file that cannot be written raises and leaves nothing behind.
    const QString unwritable = local.filePath(QStringLiteral("no/such/folder/firma.png"));
    EXPECT_THROW(RecibirArchivo(signature, unwritable, session.connection(), error), Exception);
    EXPECT_FALSE(QFile::exists(unwritable));
}

} // namespace
} // namespace cnm
