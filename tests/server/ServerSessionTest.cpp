// One client session on a freshly seeded server, on both engines.
#include "server/ServerSession.h"

#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/FileFunctions.h"
#include "server/Passwords.h"
#include "server/SqlQuery.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QStringView>
#include <QTemporaryDir>

namespace cnm::server {
namespace {

// QStringView measures the literal up to its terminating null, and toString copies the characters,
// so the result does not depend on the array it came from.
QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The login array as the master form sends it (eight elements), or the mailing thread's form.
Variant loginArray(const QString& user, const QString& password, bool threadForm = false) {
    // The order is part of the call: the user sits at index 1 and the password at index 2. The
    // ninth element "N" is all that tells the thread form from the master form, yet it shifts the
    // result codes the tests expect: 2 for success and 1 for a refusal without it, 1 and 0 with
    // it.
    QList<Variant> elements{QStringLiteral("KEY"),
                            user,
                            password,
                            QStringLiteral("C"),
                            1,
                            QStringLiteral("ZNmRuvel"),
                            QStringLiteral("127.0.0.1"),
                            QStringLiteral("DCOM")};
    if (threadForm)
        elements.append(QStringLiteral("N"));
    return VarArrayOf(elements);
}

// Each test gets a database of the engine under test, a temporary folder and a server core opened
// on both. Sessions are made from that one core, so what one session writes, another can meet.
class ServerSessionTest : public testing::TestWithParam<Engine> {
protected:
    // Set for the whole process before the first SetUp opens a server. Hashes made with and
    // without this variable differ in their limits, which the rehash test below depends on.
    static void SetUpTestSuite() { qputenv("CNM_PWHASH_FAST", "1"); }

    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        ServerSettings settings;
        settings.database = database.url();
        // The served folder lies one level below the temporary folder, so a test can put a file
        // beside it that is outside the served folder but still removed with it.
        settings.fileFolder = files.filePath(QStringLiteral("served"));
        core = openServer(settings, NewDatabase::AddDemoData);
    }

    // Nobody is logged in on the session returned, and a second call gives a separate session on
    // the same core.
    std::unique_ptr<ServerSession> session() { return std::make_unique<ServerSession>(core); }

    std::unique_ptr<ServerSession> loggedIn(const char16_t* user, const char16_t* password) {
        auto s = session();
        Variant login = loginArray(text(user), text(password));
        Variant reply;
        QString error;
        // A fatal assertion is possible only in a function returning void, so a failed login is
        // recorded here and the session is returned all the same. Later failures in the calling
        // test may simply follow from this one.
        EXPECT_EQ(s->ProgramLogin(login, reply, error), 2) << qPrintable(error);
        return s;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the core before the folder
    // and the database that the core was opened on.
    test::TestDatabase database{GetParam()};
    QTemporaryDir files;
    std::shared_ptr<ServerCore> core;
};

TEST_P(ServerSessionTest, LoginAnswersTheSixteenElementReply) {
    auto s = session();
    // The user is typed in lower case, while the last check on this session expects userCode to be
    // "ADMIN".
    Variant login = loginArray(QStringLiteral("admin"), text(DemoAdministratorPassword));
    Variant reply;
    QString error;
    ASSERT_EQ(s->ProgramLogin(login, reply, error), 2) << qPrintable(error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_TRUE(reply.isArray());
    // Fatal, because the checks below index the reply up to element 14.
    ASSERT_EQ(reply.count(), 16);
    EXPECT_EQ(reply[0].toString(),
              GetParam() == Engine::PostgreSQL ? QStringLiteral("PG") : QStringLiteral("SQLITE"));
    EXPECT_FALSE(reply[4].toBool()); // not blocked
    EXPECT_TRUE(reply[6].toBool());  // has companies
    // Company 0 stands for all the user's companies.
    EXPECT_EQ(reply[7].toString(), QStringLiteral("0,1,2"));
    // One entry for each code in element 7: three codes, three entries. A comma inside an entry
    // would raise the count to four.
    EXPECT_EQ(reply[8].toString().split(u',').size(), 3);
    EXPECT_EQ(reply[11].toString(), QStringLiteral("1CSSSSSSSSS"));
    // For elements 12 and 14 the variant type is fixed and the value left open, so an integer of
    // another width fails even if it holds the same number.
    EXPECT_EQ(reply[12].type(), varInteger);
    EXPECT_EQ(reply[13].toString(), QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(reply[14].type(), varSmallint);
    EXPECT_EQ(s->userCode(), QStringLiteral("ADMIN"));

    // Every session has a process identifier of its own.
    auto other = loggedIn(DemoAdministratorCode, DemoAdministratorPassword);
    // Both sessions are still open at this point, so the two identifiers belong to sessions that
    // live side by side.
    EXPECT_NE(other->processId(), s->processId());
}

TEST_P(ServerSessionTest, RefusedLoginsDoNotTellWhichPartWasWrong) {
    struct Case {
        QString user;
        QString password;
    };
    // A known user with a wrong password, an unknown user with a valid password, nothing at all,
    // and a known user without a password. Each must give the same code and the same text.
    const Case cases[] = {
        {text(DemoAdministratorCode), QStringLiteral("wrong")},
        {QStringLiteral("NOBODY"), text(DemoAdministratorPassword)},
        {QString(), QString()},
        {text(DemoAdministratorCode), QString()},
    };
    QStringList messages;
    for (const Case& c : cases) {
        // A session of its own for each case, so that no refusal can depend on the one before it.
        auto s = session();
        Variant login = loginArray(c.user, c.password);
        Variant reply;
        QString error;
        EXPECT_EQ(s->ProgramLogin(login, reply, error), 1) << qPrintable(c.user);
        EXPECT_FALSE(s->loggedIn());
        messages.append(error);
    }
    // Four messages went in. If one of them named the user or the password as the cause, two or
    // more would be left here instead of one.
    messages.removeDuplicates();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());

    // A short array is refused too, and the session stays usable for a proper login.
    auto s = session();
    // Two elements reach the user at index 1 and end before the password at index 2.
    Variant shortLogin = VarArrayOf({QStringLiteral("KEY"), QStringLiteral("ADMIN")});
    Variant reply;
    QString error;
    EXPECT_EQ(s->ProgramLogin(shortLogin, reply, error), 1);
    Variant login = loginArray(text(DemoAdministratorCode), text(DemoAdministratorPassword));
    EXPECT_EQ(s->ProgramLogin(login, reply, error), 2);
}

// The clerk's stored hash is exchanged for one made under other limits. A good login must replace
// it, the next login must leave the new one as it is, and a refused login must not touch it.
TEST_P(ServerSessionTest, AHashOfOtherLimitsIsReplacedAtTheNextLogin) {
    QSqlDatabase db = core->database().connection();
    // Reads the stored text afresh at each call. An empty string means that the clerk has no row.
    const auto storedHash = [&db] {
        QSqlQuery query = runQuery(db,
                                   QStringLiteral("SELECT PWD_HASH FROM ZV_CREDE WHERE "
                                                  "COD_USUA = ?"),
                                   {text(DemoClerkCode)});
        return query.next() ? query.value(0).toString() : QString();
    };
    // The variable is absent only while this one hash is made and is back before the login.
    // Without the second step the login would run under the limits of the older hash and find
    // nothing to replace.
    qunsetenv("CNM_PWHASH_FAST");
    const QString older = hashPassword(text(DemoClerkPassword));
    qputenv("CNM_PWHASH_FAST", "1");
    runQuery(db, QStringLiteral("UPDATE ZV_CREDE SET PWD_HASH = ? WHERE COD_USUA = ?"),
             {older, text(DemoClerkCode)});

    // The session is dropped at once: only the effect of the login on the table matters, and
    // loggedIn checks the result code itself.
    loggedIn(DemoClerkCode, DemoClerkPassword);
    const QString renewed = storedHash();
    EXPECT_NE(renewed, older);
    EXPECT_FALSE(needsRehash(renewed));
    loggedIn(DemoClerkCode, DemoClerkPassword);
    // The hash now has the current limits, so the second login has no reason to write and the text
    // must be identical.
    EXPECT_EQ(storedHash(), renewed);

    // A wrong password changes nothing.
    runQuery(db, QStringLiteral("UPDATE ZV_CREDE SET PWD_HASH = ? WHERE COD_USUA = ?"),
             {older, text(DemoClerkCode)});
    // The older hash was stored again just above. With the renewed one in place no login would
    // replace it, and the last check could not fail.
    Variant login = loginArray(text(DemoClerkCode), QStringLiteral("wrong"));
    Variant reply;
    QString error;
    EXPECT_EQ(session()->ProgramLogin(login, reply, error), 1);
    EXPECT_EQ(storedHash(), older);
}

// The code 1 means success in this form and a refusal in the master form, so a caller must know
// which array it sent. The refusal comes first, on the same session, to show that the session can
// still log in afterwards.
TEST_P(ServerSessionTest, TheMailingThreadsLoginTakesOneAsSuccess) {
    auto s = session();
    Variant reply;
    QString error;
    Variant wrong = loginArray(text(DemoClerkCode), QStringLiteral("x"), true);
    EXPECT_EQ(s->ProgramLogin(wrong, reply, error), 0);
    EXPECT_FALSE(error.isEmpty());
    Variant right = loginArray(text(DemoClerkCode), text(DemoClerkPassword), true);
    EXPECT_EQ(s->ProgramLogin(right, reply, error), 1);
    EXPECT_TRUE(s->loggedIn());
}

// There are two kinds of refusal: the first four methods raise an Exception, while Generic and
// EjecutarSQL answer 1.
TEST_P(ServerSessionTest, NothingButTheLoginIsServedBeforeIt) {
    auto s = session();
    EXPECT_THROW(s->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, 10), Exception);
    EXPECT_THROW(s->ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, {}, 0), Exception);
    EXPECT_THROW(s->BuscarFechaServidor(), Exception);
    EXPECT_THROW(s->AsignaEmpresa(1), Exception);
    // This file exists and is served after a login, as the GetFile test shows, so the refusal here
    // comes from the login and not from the name.
    Variant request = VarArrayOf({QStringLiteral("GetFile"), text(DemoSignatureFile)});
    Variant reply;
    EXPECT_EQ(s->Generic(request, reply), 1);
    // A single DELETE is a form that the statement scan accepts, which again leaves the absent
    // login as the reason.
    Variant statement = VarArrayOf({QStringLiteral("DELETE FROM NM_RUVEL")});
    QString error;
    EXPECT_EQ(s->EjecutarSQL(statement, reply, error), 1);
    EXPECT_FALSE(error.isEmpty());
}

TEST_P(ServerSessionTest, CompaniesAreCheckedOnTheServer) {
    auto clerk = loggedIn(DemoClerkCode, DemoClerkPassword); // company 1 only
    EXPECT_NO_THROW(clerk->AsignaEmpresa(VarArrayOf({1})));
    EXPECT_NO_THROW(clerk->AsignaEmpresa(VarArrayOf({0}))); // all companies
    EXPECT_THROW(clerk->AsignaEmpresa(VarArrayOf({2})), Exception);

    // A change of another company's PTU record is refused row by row, and nothing is written.
    DataPacket rows = core->providers().getRecords(
        test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
        QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 2"), {}, 1);
    // The row was read with full rights and not through the clerk's session, so the delta carries
    // the real values of a row that exists. An invented row might be turned down merely because it
    // is not found.
    ASSERT_EQ(rows.rows.size(), 1);
    Delta delta;
    delta.fields = rows.fields;
    // A deletion carries the original values and no new ones.
    delta.rows.append({UpdateKind::Delete, rows.rows[0], {}});
    QList<ReconcileError> errors = clerk->ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, delta, 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("empresa 2")));
    DataPacket after = core->providers().getRecords(
        test::fullRightsClient(), QStringLiteral("DtsPTemporal"),
        QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL WHERE COD_EMPR = 2"), {}, -1);
    EXPECT_GT(after.rows[0][0].toInt(), 0);
}

// The auditor may read company 1, so what is refused here is the change itself and not the
// company. Both ways of changing data are tried: ApplyUpdates reports the refusal as an error of
// the row, EjecutarSQL as code 1 with a text.
TEST_P(ServerSessionTest, RightsAreCheckedOnTheServer) {
    auto auditor = loggedIn(DemoAuditorCode, DemoAuditorPassword);
    DataPacket rows =
        auditor->GetRecords(QStringLiteral("DtsPTemporal"),
                            QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1"), {}, 1);
    ASSERT_EQ(rows.rows.size(), 1); // reading is allowed
    Delta delta;
    delta.fields = rows.fields;
    delta.rows.append({UpdateKind::Delete, rows.rows[0], {}});
    QList<ReconcileError> errors =
        auditor->ApplyUpdates(QStringLiteral("DtsPNmRuvel"), {}, delta, 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].message.contains(QStringLiteral("permiso")));

    // Element 0 is the statement and the elements after it are the values of its parameters, here
    // 1 for :P1.
    Variant statement =
        VarArrayOf({QStringLiteral("DELETE FROM NM_RUVEL WHERE COD_EMPR = :P1"), 1});
    Variant reply;
    QString error;
    EXPECT_EQ(auditor->EjecutarSQL(statement, reply, error), 1);
    EXPECT_TRUE(error.contains(QStringLiteral("permiso")));
}

TEST_P(ServerSessionTest, EjecutarSQLRunsOneBoundChange) {
    auto admin = loggedIn(DemoAdministratorCode, DemoAdministratorPassword);
    Variant reply;
    QString error;
    // The first value would end a literal and start a second statement if it were pasted into the
    // SQL text. Bound to :V it is plain data and ends up in ADJ_GUID as it stands.
    Variant update =
        VarArrayOf({QStringLiteral("UPDATE NM_RUVEL SET ADJ_GUID = :V WHERE COD_EMPR = :E"),
                    QStringLiteral("x'; DROP TABLE NM_RUVEL; --"), Variant::fromSmallint(1)});
    // Here 0 is success, unlike in ProgramLogin. Element 0 of the reply must then be above zero,
    // as company 1 has records to change.
    ASSERT_EQ(admin->EjecutarSQL(update, reply, error), 0) << qPrintable(error);
    EXPECT_GT(reply[0].toInt(), 0);

    // Two statements in one text, a read, a change of the schema, and a change of the table of
    // password hashes: even the administrator gets none of them through this method.
    for (const QString& sql :
         {QStringLiteral("DELETE FROM NM_VARIG; DELETE FROM NM_RUVEL"),
          QStringLiteral("SELECT * FROM NM_RUVEL"), QStringLiteral("DROP TABLE NM_RUVEL"),
          QStringLiteral("UPDATE ZV_CREDE SET PWD_HASH = 'x'")}) {
        Variant statement = VarArrayOf({sql});
        EXPECT_EQ(admin->EjecutarSQL(statement, reply, error), 1) << qPrintable(sql);
        EXPECT_FALSE(error.isEmpty());
    }
    // Reading the table after the refusals shows that it still exists and still has rows.
    DataPacket count = admin->GetRecords(QStringLiteral("DtsPTemporal"),
                                         QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL"), {}, -1);
    EXPECT_GT(count.rows[0][0].toInt(), 0);
}

TEST_P(ServerSessionTest, GetFileServesOnlyItsFolder) {
    auto admin = loggedIn(DemoAdministratorCode, DemoAdministratorPassword);
    // A served file gives 0 and two elements with the bytes in the second; a refusal gives 1 and a
    // single element holding the message.
    auto fetch = [&](const QString& name, Variant& reply) {
        Variant request = VarArrayOf({QStringLiteral("GetFile"), name});
        return admin->Generic(request, reply);
    };
    Variant reply;
    ASSERT_EQ(fetch(text(DemoSignatureFile), reply), 0) << qPrintable(VarToStr(reply[0]));
    ASSERT_EQ(reply.count(), 2);
    // The first four bytes of every PNG file. P is no hexadecimal digit, so the escape ends after
    // 89.
    EXPECT_TRUE(reply[1].toBytes().startsWith("\x89PNG"));

    // Outside the folder: a secret beside it, reached by "..", an absolute path or a link.
    QFile secret(files.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("top secret");
    secret.close();
    const QString served = core->settings().fileFolder;
    // Fatal, because without the link the name "link.txt" would be refused just for not existing.
    // The name itself stays inside the folder, and only following the link shows that it leads
    // out.
    ASSERT_TRUE(QFile::link(secret.fileName(), QDir(served).filePath(QStringLiteral("link.txt"))));
    // A backslash counts as a separator, so "..\secret.txt" climbs out just as "../secret.txt"
    // does. The empty name and "." point at the folder itself, which is no file to serve.
    for (const QString& name :
         {QStringLiteral("../secret.txt"), QStringLiteral("..\\secret.txt"), secret.fileName(),
          QStringLiteral("link.txt"), QStringLiteral("C:\\secret.txt"),
          QStringLiteral("missing.png"), QString(), QStringLiteral(".")}) {
        EXPECT_EQ(fetch(name, reply), 1) << qPrintable(name);
        EXPECT_EQ(reply.count(), 1);
        EXPECT_FALSE(VarToStr(reply[0]).isEmpty());
    }
    Variant unknown = VarArrayOf({QStringLiteral("NoSuchFunction")});
    EXPECT_EQ(admin->Generic(unknown, reply), 1);
    EXPECT_TRUE(VarToStr(reply[0]).contains(QStringLiteral("NoSuchFunction")));
}

TEST_P(ServerSessionTest, RelatedProgramPathsAndOtherMethods) {
    auto admin = loggedIn(DemoAdministratorCode, DemoAdministratorPassword);
    Variant programs = VarArrayOf({QStringLiteral("\"ZNmRuvel\",\"ZNoSuch\"")});
    QString first, second;
    Variant reply;
    admin->BuscarPathProgramaArreglo(programs, QStringLiteral("ADMIN secret 1C"), first, second,
                                     reply);
    ASSERT_TRUE(reply.isArray());
    QStringList paths = reply[0].toString().split(u',');
    // One entry for each program asked for, in the same order. An unknown program keeps its place
    // as an empty entry, so two names give two entries even though the second has no path.
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[1].isEmpty());

    EXPECT_EQ(admin->BuscarFechaServidor().type(), varDate);
    Variant a, b;
    QString reportError;
    // The report is refused for the administrator too, with code 1 and a text, not with an
    // Exception.
    EXPECT_EQ(admin->GenerarReporteWeb(a, b, reportError), 1);
    EXPECT_FALSE(reportError.isEmpty());
    EXPECT_NO_THROW(admin->ActualizarSalidas(QStringLiteral("ZNmRuvel")));
}

TEST_P(ServerSessionTest, TheSeededDatabaseServesTheLiquidationRules) {
    auto clerk = loggedIn(DemoClerkCode, DemoClerkPassword);
    // The open liquidation check of a record: "N" records look for their own type, "R" and
    // "D" records for the re-liquidation of their sequence.
    for (const QString& type : {QStringLiteral("N"), QStringLiteral("R")}) {
        // The values travel apart from the statement and are matched to :PST_TIP_LIQU and
        // :PST_PRO_CERR by name.
        QList<ProviderParam> params{
            {QStringLiteral("PST_TIP_LIQU"), FieldType::String, type},
            {QStringLiteral("PST_PRO_CERR"), FieldType::String, QStringLiteral("N")}};
        DataPacket open = clerk->GetRecords(
            QStringLiteral("DtsPTemporal"),
            QStringLiteral("SELECT SEC_LIQU FROM NM_PAPTU WHERE COD_EMPR = 1 "
                           "AND TIP_LIQU = :PST_TIP_LIQU AND PRO_CERR = :PST_PRO_CERR"),
            params, -1);
        EXPECT_FALSE(open.rows.isEmpty()) << qPrintable(type);
    }
    DataPacket records = clerk->GetRecords(QStringLiteral("DtsPNmRuvel"), {}, {}, 5);
    // The limit passed is 5, so an exact 5 shows both that the limit holds and that the demo data
    // has at least five records for the clerk.
    EXPECT_EQ(records.rows.size(), 5);
}

CNM_FOR_BOTH_ENGINES(ServerSessionTest);

// Tries the path check on its own, without a server or a database.
TEST(ServedFileTest, ResolvesOnlyInsideTheFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("files/sub"));
    const QString folder = root.filePath(QStringLiteral("files"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(folder + QStringLiteral("/sub/a.png")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(resolveServedFile(folder, QStringLiteral("sub/a.png")).has_value());
    EXPECT_TRUE(resolveServedFile(folder, QStringLiteral("sub\\a.png")).has_value());
    EXPECT_TRUE(resolveServedFile(folder, QStringLiteral("sub/../sub/a.png")).has_value());
    EXPECT_FALSE(resolveServedFile(folder, QStringLiteral("sub")).has_value()); // a folder
    // With no folder set there is nothing to serve, even for a name that was found above.
    EXPECT_FALSE(resolveServedFile(QString(), QStringLiteral("sub/a.png")).has_value());
    // A name that climbs out and back in stays inside, one that stays out does not.
    const QString sub = folder + QStringLiteral("/sub");
    // From files/sub the name leads up to files and back to files/sub/a.png, so the end point
    // counts and not the ".." on the way.
    EXPECT_TRUE(resolveServedFile(sub, QStringLiteral("../sub/a.png")).has_value());
    // The file is really there, so the next refusal is about its place, files/b.png beside
    // files/sub, and not about its absence.
    QFile(folder + QStringLiteral("/b.png")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(resolveServedFile(sub, QStringLiteral("../b.png")).has_value());
}

} // namespace
} // namespace cnm::server
