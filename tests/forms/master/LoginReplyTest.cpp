// The master form's reading of the login: the result, the reply, the access check, on tables
// and against the real in-process server.
#include "forms/master/LoginReply.h"

#include "forms/master/ClientRights.h"
#include "module/Session.h"
#include "platform/Exceptions.h"
#include "remote/ConnectionSetup.h"
#include "remote/SDCOMConnection.h"
#include "server/DemoData.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// The message checkLoginResult raises; empty when the login is accepted.
QString loginRefusal(int result, const QString& text) {
    // Accepted and refused cannot be confused here, because every refusal expected in these tests
    // starts with a fixed prefix and so is never empty.
    try {
        checkLoginResult(result, text);
    } catch (const Exception& error) {
        return error.message();
    }
    return {};
}

TEST(LoginReplyTest, LoginResults) {
    struct Case {
        int result;
        QString text;
        bool accepted;
    };
    // Result 1 is refused even without a text, and 2 is accepted even with one. For 3 and 0 the
    // text decides: empty passes, and so do blanks in the case with 3, while any other text
    // refuses.
    const Case cases[] = {
        {1, u"Usuario o contraseña inválidos"_s, false},
        {1, QString(), false},
        {2, u"Aviso del servidor"_s, true},
        {3, QString(), true},
        {3, u"  \t"_s, true},
        {3, u"Sesión rechazada"_s, false},
        {0, QString(), true},
        {0, u"x"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u"%1 '%2'"_s.arg(c.result).arg(c.text).toStdString());
        // The server's text follows the prefix unchanged, so result 1 with no text gives the
        // prefix alone.
        EXPECT_EQ(loginRefusal(c.result, c.text),
                  c.accepted ? QString() : u"Error al iniciar sesión: "_s + c.text);
    }
}

TEST(LoginReplyTest, FullShortAndMalformedReplies) {
    // The fields are read by position, 0 for the engine up to 15 for the trace flag, so an entry
    // inserted in the middle would shift all that follow. Codes and names are comma lists at 7 and
    // 8.
    const QList<Variant> full{u"PG"_s,
                              u"cnmruvel"_s,
                              u"srv01"_s,
                              u"Bloqueado"_s,
                              true,
                              false,
                              true,
                              u"1,2"_s,
                              u"Uno,Dos"_s,
                              u"6.1"_s,
                              u"2026-12-24"_s,
                              u"1CSSSSSSSSS"_s,
                              42,
                              u"dd/MM/yyyy"_s,
                              Variant::fromSmallint(4),
                              true};
    const LoginReply reply = LoginReply::fromVariant(VarArrayOf(full));
    EXPECT_EQ(reply.engine, u"PG"_s);
    EXPECT_EQ(reply.database, u"cnmruvel"_s);
    EXPECT_EQ(reply.server, u"srv01"_s);
    EXPECT_EQ(reply.blockedText, u"Bloqueado"_s);
    EXPECT_TRUE(reply.blocked);
    EXPECT_FALSE(reply.reserved);
    EXPECT_TRUE(reply.hasCompanies);
    EXPECT_EQ(reply.companyCodes, QStringList({u"1"_s, u"2"_s}));
    EXPECT_EQ(reply.companyNames, QStringList({u"Uno"_s, u"Dos"_s}));
    EXPECT_EQ(reply.serverVersion, u"6.1"_s);
    EXPECT_EQ(reply.serverDate, u"2026-12-24"_s);
    EXPECT_EQ(reply.rights, u"1CSSSSSSSSS"_s);
    EXPECT_EQ(reply.processId, 42);
    EXPECT_EQ(reply.dateFormat, u"dd/MM/yyyy"_s);
    EXPECT_EQ(reply.threads, 4);
    EXPECT_TRUE(reply.trace);

    // A server of before the thread count and the trace flag.
    const LoginReply shortReply = LoginReply::fromVariant(VarArrayOf(full.mid(0, 14)));
    // Fourteen entries end at position 13, the date format, which is still read; the two absent
    // ones fall back to one thread and no trace.
    EXPECT_EQ(shortReply.threads, 1);
    EXPECT_FALSE(shortReply.trace);
    EXPECT_EQ(shortReply.dateFormat, u"dd/MM/yyyy"_s);

    // Works on a copy, with the right number of entries but unusual values in four of them.
    QList<Variant> odd = full;
    odd[7] = QString(); // no companies: no codes, not one empty code
    odd[8] = Variant::null();
    odd[14] = Variant::fromSmallint(0);
    odd[15] = Variant::null();
    const LoginReply oddReply = LoginReply::fromVariant(VarArrayOf(odd));
    EXPECT_TRUE(oddReply.companyCodes.isEmpty());
    EXPECT_TRUE(oddReply.companyNames.isEmpty());
    // A count of 0 is read as 1, so a reader of the reply gets at least one thread here.
    EXPECT_EQ(oddReply.threads, 1);
    EXPECT_FALSE(oddReply.trace);

    // A reply that is no array raises nothing and gives the default fields. The lone string "PG"
    // must not be taken for the engine.
    for (const Variant& notAnArray : {Variant(), Variant::null(), Variant(u"PG"_s)}) {
        const LoginReply defaults = LoginReply::fromVariant(notAnArray);
        EXPECT_TRUE(defaults.engine.isEmpty());
        EXPECT_FALSE(defaults.blocked);
        EXPECT_FALSE(defaults.hasCompanies);
        EXPECT_EQ(defaults.threads, 1);
        EXPECT_EQ(defaults.processId, 0);
    }
}

TEST(LoginReplyTest, AccessRefusals) {
    // Builds a reply of six entries in which only the text at 3 and the blocked flag at 4 vary,
    // the two that these refusals turn on.
    const auto reply = [](const Variant& text, const Variant& blocked) {
        return VarArrayOf({u"PG"_s, u"db"_s, u"srv"_s, text, blocked, false});
    };
    const QString noUser = u"ZuverA\rNo Existe Usuario de Conexión a ZuverA!!"_s;
    const QString blockedAccess =
        u"ZuverA\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"_s;
    struct Case {
        QString user;
        Variant reply;
        QString refusal;
    };
    // The flag decides and the text only words the refusal: a text without the flag lets the user
    // in. With the flag set, a null, empty, blank or non-string text such as 17 gives the general
    // message. A reply too short to hold the flag does not refuse.
    const Case cases[] = {
        {u"ADMIN"_s, reply(QString(), false), QString()},
        {u"ADMIN"_s, reply(u"Usuario bloqueado"_s, false), QString()},
        {u"ADMIN"_s, reply(u"Usuario bloqueado"_s, true), u"ZuverA\rUsuario bloqueado"_s},
        {u"ADMIN"_s, reply(Variant::null(), true), blockedAccess},
        {u"ADMIN"_s, reply(QString(), true), blockedAccess},
        {u"ADMIN"_s, reply(u"   "_s, true), blockedAccess},
        {u"ADMIN"_s, reply(17, true), blockedAccess},
        {u"ADMIN"_s, VarArrayOf({u"PG"_s}), QString()},
        // Without a user nothing else counts.
        {QString(), reply(QString(), false), noUser},
        {u"  "_s, reply(u"Usuario bloqueado"_s, true), noUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        // The user is checked first, so a blank name gives its own message even when the reply is
        // blocked and has a text.
        EXPECT_EQ(accessRefusal(c.user, c.reply), c.refusal);
    }
    EXPECT_EQ(noCompaniesMessage(u"NOMINA"_s),
              u"El Usuario \"NOMINA\" no tiene permisos para la(s) empresa(s) del sistema."_s);
}

// The module's login on the in-process server, read as the master form reads it.
TEST(LoginReplyTest, TheServersReply) {
    test::EmbeddedSession session;
    SDCOMConnection connection;
    // The connection has to be set up before login asks it for the application server.
    SetupServerConnection(connection, u"DCOM"_s, QString(), ModuleServerIdentity());
    // Does the whole exchange: it fills the caller's reply and throws when the result means a
    // refusal, so returning normally means accepted.
    const auto login = [&connection](const QString& password, Variant& reply) {
        Variant request =
            VarArrayOf({QString(), QString::fromUtf16(server::DemoClerkCode), password, u"D"_s, 1,
                        u"ZNmRuvel"_s, u"127.0.0.1"_s, u"DCOM"_s});
        QString text;
        const int result = connection.appServer().ProgramLogin(request, reply, text);
        checkLoginResult(result, text);
    };
    Variant reply;
    try {
        // One added letter makes the demo password wrong while the user stays a known one.
        login(QString::fromUtf16(server::DemoClerkPassword) + u"x"_s, reply);
        FAIL() << "a wrong password was accepted";
    } catch (const Exception& error) {
        EXPECT_TRUE(error.message().startsWith(u"Error al iniciar sesión: "_s))
            << qPrintable(error.message());
        // Longer than the prefix, so the server did send a reason; its wording is left open.
        EXPECT_GT(error.message().size(), QString(u"Error al iniciar sesión: "_s).size());
    }

    // Uses the same connection and reply variable again, so a refused login must not prevent a
    // good one.
    login(QString::fromUtf16(server::DemoClerkPassword), reply);
    EXPECT_TRUE(accessRefusal(u"NOMINA"_s, reply).isEmpty());
    const LoginReply read = LoginReply::fromVariant(reply);
    EXPECT_EQ(read.engine, u"SQLITE"_s);
    EXPECT_TRUE(read.hasCompanies);
    // The demo user sees a single company, and the list of one code must not gain an empty entry.
    EXPECT_EQ(read.companyCodes, QStringList({u"1"_s}));
    EXPECT_EQ(read.companyNames.size(), 1);
    // Takes the rights text straight from the reply, so the server's format and the client's
    // parser are tested against each other.
    const ClientRights rights = ClientRights::parse(read.rights);
    EXPECT_EQ(rights.company, 1);
    EXPECT_EQ(rights.type, u'D');
    EXPECT_TRUE(rights.applied);
    EXPECT_EQ(rights.flags.left(5), u"SSSSS"_s);
    // The number differs from run to run, so it is only required to be set; 0 is what an unread
    // reply would leave.
    EXPECT_GT(read.processId, 0);
    EXPECT_EQ(read.threads, 1);
    EXPECT_FALSE(read.trace);
}

} // namespace
} // namespace cnm
