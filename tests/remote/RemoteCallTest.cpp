// Remote calls against the in-process server.
#include "remote/RemoteCall.h"

#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"
#include "server/DemoData.h"
#include "tests/support/EmbeddedSession.h"

#include <QFile>
#include <QStringView>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Calls server functions by name through ExecRemoteFunctionTS and checks the code, the results and
// the error text that come back. The parameterized tests run the same calls with the connection
// named in two ways, and both must behave alike. Code 0 is success and 1 is failure, whether the
// server refused the call or it failed on this side. The remaining tests cover reading an element
// of a reply with a default, and fetching a file from the server to a local path.
const QString signature = QStringView(server::DemoSignatureFile).toString();

// The two ways of naming the connection: the suite's own, and the generic one a client dataset
// keeps as its remote server.
using RemoteCall =
    std::function<int(test::EmbeddedSession&, const QString&, const Variant&, Variant&, QString&)>;

class RemoteCallTest : public testing::TestWithParam<RemoteCall> {
protected:
    // Runs the variant under test on this fixture's session, so that the test bodies need not know
    // how the connection is named.
    int call(const QString& function, const Variant& in, Variant& out, QString& error) {
        return GetParam()(session, function, in, out, error);
    }

    test::EmbeddedSession session;
    QTemporaryDir local;
};

TEST_P(RemoteCallTest, ReplyShapes) {
    Variant out;
    QString error;
    // Results follow the error text.
    EXPECT_EQ(call(QStringLiteral("GetFile"), VarArrayOf({signature}), out, error), 0);
    EXPECT_TRUE(error.isEmpty());
    // The error text is not counted among the results, so the file's content is element 0. Fatal,
    // because that element is read next.
    ASSERT_EQ(out.count(), 1);
    EXPECT_TRUE(out[0].toBytes().startsWith("\x89PNG"));

    // No arguments: the request holds only the name, and the server says what is missing.
    EXPECT_EQ(call(QStringLiteral("GetFile"), Variant(), out, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("GetFile")));
    // A refusal by the server leaves an array without elements, unlike a lost connection, which
    // leaves an empty Variant.
    EXPECT_TRUE(out.isArray());
    EXPECT_EQ(out.count(), 0);

    // A reply of one element: the text, and no results.
    EXPECT_EQ(call(QStringLiteral("EnviarEmail"), VarArrayOf({1}), out, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("EnviarEmail")));
    EXPECT_EQ(out.count(), 0);
}

TEST_P(RemoteCallTest, ALostConnectionGivesTheLocalText) {
    session.connection().Close();
    // Starts with a value, to show that a failed call clears it.
    Variant out = 5;
    QString error;
    // The apostrophe in the name is doubled inside the quotes of the message: Enviar'Email is
    // shown as 'Enviar''Email'.
    EXPECT_EQ(call(QStringLiteral("Enviar'Email"), Variant(), out, error), 1);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Error al llamar la función remota 'Enviar''Email'\r\nError: ")))
        << qPrintable(error);
    EXPECT_TRUE(out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Connections, RemoteCallTest,
    testing::Values(RemoteCall([](test::EmbeddedSession& session, const QString& function,
                                  const Variant& in, Variant& out, QString& error) {
                        return ExecRemoteFunctionTS(session.connection(), function, in, out, error);
                    }),
                    RemoteCall([](test::EmbeddedSession& session, const QString& function,
                                  const Variant& in, Variant& out, QString& error) {
                        SClientDataSet dataSet;
                        // The dataset hands the connection back through RemoteServer, which
                        // selects the generic way of calling.
                        dataSet.setRemoteServer(&session.connection());
                        return ExecRemoteFunctionTS(dataSet.RemoteServer(), function, in, out,
                                                    error);
                    })),
    [](const testing::TestParamInfo<RemoteCall>& info) {
        // The index follows the order of the values above, so swapping them would swap the test
        // names.
        return info.index == 0 ? "SuiteConnection" : "GenericConnection";
    });

// A source of records that is no connection to the application server.
class LocalRows : public RecordSource {
public:
    DataPacket GetRecords(const QString&, const QString&, const QList<ProviderParam>&,
                          int) override {
        return {};
    }
    QList<ReconcileError> ApplyUpdates(const QString&, const QString&, const Delta&, int) override {
        return {};
    }
};

TEST(RemoteCallOnAGenericConnection, WithoutAnApplicationServerFailsOnThisSide) {
    LocalRows rows;
    // Neither a null source nor one of another class leads to an application server. The casts
    // give both elements the one type that the list needs.
    for (RecordSource* source :
         {static_cast<RecordSource*>(nullptr), static_cast<RecordSource*>(&rows)}) {
        Variant out = 5;
        QString error;
        EXPECT_EQ(ExecRemoteFunctionTS(source, QStringLiteral("EnviarEmail"), VarArrayOf({1}), out,
                                       error),
                  1);
        const QString prefix =
            QStringLiteral("Error al llamar la función remota 'EnviarEmail'\r\nError: ");
        EXPECT_TRUE(error.startsWith(prefix)) << qPrintable(error);
        // The prefix alone is not enough: some text that is not blank must come after it.
        EXPECT_FALSE(error.mid(prefix.size()).trimmed().isEmpty()) << "the reason follows";
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(ValOfVarArrayTest, BoundsNullsAndDefaults) {
    // Valid indexes are 0 to 2, with a null in the middle.
    const Variant array = VarArrayOf({1, Variant::null(), QStringLiteral("x")});
    struct Case {
        Variant value;
        int index;
        // Given back when the value is no array, the index is out of bounds or the element is
        // null. With index 1 and fallback 9 the result is 9.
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
        // Null and empty are different types. Index 3 with an empty fallback must give null, and
        // this check tells the two apart.
        EXPECT_EQ(result.type(), c.expected.type()) << c.index;
        EXPECT_TRUE(result == c.expected) << c.index;
    }
}

TEST(RecibirArchivoTest, WritesOnlyWholeFiles) {
    test::EmbeddedSession session;
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("firma.png"));
    QString error;
    ASSERT_TRUE(RecibirArchivo(signature, target, session.connection(), error))
        << qPrintable(error);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    const QString refused = local.filePath(QStringLiteral("nada.png"));
    // A name that leads out of the server's folder is refused by returning false with a text, and
    // no local file is made.
    EXPECT_FALSE(
        RecibirArchivo(QStringLiteral("../../etc/passwd"), refused, session.connection(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(refused));

    // A local file that cannot be written raises and leaves nothing behind.
    const QString unwritable = local.filePath(QStringLiteral("no/such/folder/firma.png"));
    // A local failure raises, where a refusal by the server returns false, so a caller has to
    // handle both.
    EXPECT_THROW(RecibirArchivo(signature, unwritable, session.connection(), error), Exception);
    EXPECT_FALSE(QFile::exists(unwritable));
}

} // namespace
} // namespace cnm
