/*
 * Checks the reading of SQL text that decides which client statements may run and how their
 * parameters are bound. Each test walks through a table of statements and compares the result, or
 * part of the refusal's message, with what the table expects. The guards are tried separately: one
 * for single reads, one for single changes, one that names the table of a FROM clause. The last
 * two tests cover the conversion of named parameters to markers and its agreement with the
 * client's own list. No database is opened, since the functions work on the text alone.
 */
#include "server/SqlGuard.h"

#include "platform/Exceptions.h"
#include "platform/Param.h"

#include <gtest/gtest.h>
#include <optional>

namespace cnm::server {
namespace {

// The message of the Exception `check` raises, or nothing when it passes.
template <typename Check> std::optional<QString> refusalOf(Check check) {
    // Just Exception counts as a refusal; anything else thrown leaves the helper and fails the
    // test. A refusal with an empty message still gives a value, so has_value tells it apart from
    // a pass.
    try {
        check();
    } catch (const Exception& error) {
        return error.message();
    }
    return std::nullopt;
}

struct Refused {
    const char* sql;
    const char* messagePart; // found in the message, case-insensitively
};

// The fatal assertion leaves this helper only, so the calling loop goes on with its next
// statement. The trace adds the SQL to whatever fails in here.
void expectRefused(const Refused& c, const std::optional<QString>& message) {
    SCOPED_TRACE(c.sql);
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->contains(QString::fromUtf8(c.messagePart), Qt::CaseInsensitive))
        << message->toStdString();
}

TEST(SqlGuardTest, AcceptsSingleReadsWhateverTheirLiteralsAndCommentsSay) {
    // Each statement has something that would be refused elsewhere: semicolons and DELETE in a
    // literal or comment, a doubled quote that does not end its literal, INSERT as a quoted name.
    // A final semicolon may be followed by blanks or a comment. The text E'\\\\' is E'\\' in SQL,
    // an escaped backslash, so the next quote does close the literal.
    const char* accepted[] = {
        "SELECT * FROM NM_RUVEL",
        "SELECT *\r\nFROM NM_RUVEL\r\n;  \r\n",
        "SELECT 1; -- nothing but a comment after the end",
        "select cod_empl from nm_ruvel where nro_cont = 'x; DELETE FROM NM_RUVEL; --'",
        "SELECT 'it''s; DROP TABLE NM_RUVEL' AS T FROM NM_RUVEL",
        "SELECT COD_EMPR -- DELETE, UPDATE; DROP\nFROM NM_RUVEL",
        "SELECT /* INSERT INTO X; ZV_CREDE */ COD_EMPR FROM NM_RUVEL",
        "SELECT \"INSERT\", \"zv\" FROM NM_RUVEL",
        "WITH A AS (SELECT COD_EMPR FROM NM_RUVEL) SELECT * FROM A",
        "(SELECT COD_EMPR FROM NM_RUVEL)",
        "SELECT COD_EMPR::text FROM NM_RUVEL WHERE COD_EMPR = :PSM_COD_EMPR",
        "SELECT SUBSTRING(NRO_CONT FROM 1 FOR 2), REPLACE(NRO_CONT, 'A', 'B') FROM NM_CONTR",
        "SELECT E'\\\\' FROM NM_RUVEL",
        "SELECT NOM_EMPL FROM BI_EMPLE WHERE NOM_EMPL LIKE 'ZV_%'",
    };
    for (const char* sql : accepted)
        EXPECT_FALSE(refusalOf([&] { requireSingleReadStatement(QString::fromUtf8(sql)); })) << sql;
}

TEST(SqlGuardTest, RefusesReadsThatDoMoreThanRead) {
    const Refused cases[] = {
        {"SELECT 1; DROP TABLE X", "only one statement"},
        {"SELECT 1; SELECT 2", "only one statement"},
        {"SELECT 1;;", "only one statement"},
        {"SELECT 'a;b' ; DELETE FROM NM_RUVEL", "only one statement"},
        // An E'' literal escapes its quote with a backslash: what follows is a second statement.
        {"SELECT E'\\'' ; DELETE FROM NM_RUVEL; --'", "only one statement"},
        {"", "no statement"},
        {"  ; ", "no statement"},
        {"DELETE FROM NM_RUVEL", "only a select"},
        {"PRAGMA query_only = OFF", "only a select"},
        {"EXPLAIN ANALYZE DELETE FROM NM_RUVEL", "only a select"},
        {"WITH D AS (DELETE FROM NM_RUVEL RETURNING *) SELECT * FROM D", "DELETE"},
        {"WITH D AS (SELECT 1) INSERT INTO NM_VARIG SELECT * FROM D", "INSERT"},
        {"SELECT * INTO COPIA FROM NM_RUVEL", "INTO"},
        {"SELECT * FROM NM_RUVEL FOR UPDATE", "row locks"},
        {"SELECT * FROM NM_RUVEL FOR NO KEY UPDATE", "row locks"},
        {"SELECT * FROM NM_RUVEL FOR SHARE", "row locks"},
        {"SELECT * FROM ZV_CREDE", "ZV_CREDE"},
        {"select pwd_hash from zv_crede", "ZV_CREDE"},
        {"SELECT * FROM \"zv_crede\"", "ZV_CREDE"},
        {"SELECT * FROM public.Zv_Crede", "ZV_CREDE"},
        {"SELECT U.* FROM GN_USUAR U JOIN ZV_CREDE C ON C.COD_USUA = U.COD_USUA", "ZV_CREDE"},
        {"SELECT query_to_xml('select * from zv_crede', true, true, '')", "QUERY_TO_XML"},
        {"SELECT set_config('transaction_read_only', 'off', true)", "SET_CONFIG"},
        {"SELECT most_common_vals FROM pg_stats", "catalogue"},
        {"SELECT sql FROM sqlite_master", "catalogue"},
        {"SELECT * FROM information_schema.columns", "catalogue"},
        {"SELECT 'abc FROM NM_RUVEL", "not closed"},
        {"SELECT \"abc FROM NM_RUVEL", "not closed"},
        {"SELECT 1 /* open", "not closed"},
        {"SELECT 1 /* a /* b */ ; DELETE FROM NM_RUVEL; -- */", "nested"},
        {"SELECT $$ ' $$; DELETE FROM NM_RUVEL; --'", "dollar"},
        {"SELECT [x'] ; DELETE FROM NM_RUVEL; --']", "brackets"},
        {"SELECT `x` FROM NM_RUVEL", "brackets"},
    };
    for (const Refused& c : cases)
        expectRefused(c, refusalOf([&] { requireSingleReadStatement(QString::fromUtf8(c.sql)); }));
}

TEST(SqlGuardTest, AcceptsOneChangeAndTellsWhichKind) {
    struct Case {
        const char* sql;
        ChangeKind kind;
    };
    // The kind comes from the leading verb: UPDATE inside a literal leaves the third case a
    // deletion, and the sub-select leaves the last one an update. Uneven blanks and a closing
    // semicolon do no harm.
    const Case cases[] = {
        {"UPDATE NM_VARIG SET VAL_VARI = :V WHERE COD_EMPR = :E", ChangeKind::Update},
        {" DELETE FROM GN_RGPRO  WHERE (UPPER(COD_PROG) = UPPER(:PST_COD_PROG))    AND "
         "(RMT_IPRO = :PIN_RMT_IPRO) ",
         ChangeKind::Delete},
        {"delete from nm_ruvel where nro_cont = 'UPDATE; DROP TABLE X';", ChangeKind::Delete},
        {"UPDATE NM_RUVEL SET EST_LIQU = 'S' WHERE COD_EMPR IN (SELECT COD_EMPR FROM GN_EMPRE)",
         ChangeKind::Update},
    };
    for (const Case& c : cases) {
        // Stays empty when the statement is refused, so the comparison below fails as well instead
        // of matching a default kind.
        std::optional<ChangeKind> kind;
        const auto refusal = refusalOf([&] { kind = requireSingleChangeStatement(c.sql).kind; });
        EXPECT_FALSE(refusal) << c.sql << ": " << refusal.value_or(QString()).toStdString();
        EXPECT_EQ(kind, c.kind) << c.sql;
    }
}

TEST(SqlGuardTest, RefusesChangesBeyondOneUpdateOrDelete) {
    // Stricter than the guard for reads: a leading WITH is refused here, and so is DELETE without
    // FROM. The UPDATE of a row lock inside a sub-select is caught as a second UPDATE. GN_USUAR
    // and GN_UEMPR are refused as tables of access rights, in either case of letters.
    const Refused cases[] = {
        {"DELETE FROM NM_VARIG; DELETE FROM NM_RUVEL", "only one statement"},
        {"UPDATE NM_RUVEL SET EST_LIQU = 'S'; DROP TABLE NM_PAPTU", "only one statement"},
        {"SELECT * FROM NM_RUVEL", "only an update or delete"},
        {"DROP TABLE NM_RUVEL", "only an update or delete"},
        {"WITH X AS (SELECT 1) DELETE FROM NM_RUVEL", "only an update or delete"},
        {"DELETE NM_RUVEL", "needs FROM"},
        {"UPDATE NM_RUVEL SET EST_LIQU = 'S' WHERE COD_EMPR IN (SELECT 1 FROM NM_PAPTU FOR "
         "UPDATE)",
         "appears again"},
        {"UPDATE NM_RUVEL SET EST_LIQU = (SELECT MAX(X) FROM (SELECT 1 AS X) Y INTO Z)", "INTO"},
        {"UPDATE ZV_CREDE SET PWD_HASH = 'x'", "ZV_CREDE"},
        {"DELETE FROM NM_RUVEL WHERE ACT_USUA IN (SELECT COD_USUA FROM zv_crede)", "ZV_CREDE"},
        {"UPDATE GN_USUAR SET PER_USUA = 'SSSSSSSSS'", "access rights"},
        {"DELETE FROM gn_uempr", "access rights"},
        {"UPDATE NM_RUVEL SET ACT_USUA = 'x", "not closed"},
    };
    for (const Refused& c : cases)
        expectRefused(c,
                      refusalOf([&] { requireSingleChangeStatement(QString::fromUtf8(c.sql)); }));
}

TEST(SqlGuardTest, FindsTheSingleTableOfAFromClause) {
    struct Case {
        const char* sql;
        const char* table;
    };
    // The name comes back in capitals without schema, quotes or alias, so public."nm_ruvel" and
    // nm_ruvel both give NM_RUVEL. Sub-selects in the column list or in WHERE have a FROM of their
    // own that must not be taken for the outer one.
    const Case cases[] = {
        {"SELECT * FROM NM_RUVEL", "NM_RUVEL"},
        {"select r.* from nm_ruvel r where r.cod_empr = 1 order by 1", "NM_RUVEL"},
        {"SELECT * FROM public.\"nm_ruvel\" AS R;", "NM_RUVEL"},
        {"SELECT * FROM GN_LOGBO WHERE 1 = 0", "GN_LOGBO"},
        {"SELECT COD_EMPL, (SELECT NOM_EMPR FROM GN_EMPRE E WHERE E.COD_EMPR = R.COD_EMPR) "
         "FROM NM_RUVEL R",
         "NM_RUVEL"},
        {"SELECT * FROM NM_RUVEL WHERE COD_EMPL IN (SELECT COD_EMPL FROM NM_CONTR)", "NM_RUVEL"},
    };
    for (const Case& c : cases) {
        // Starts empty in each round, so a refused statement cannot pass with the table of the
        // case before.
        QString table;
        const auto refusal = refusalOf([&] { table = singleTableOfFrom(c.sql); });
        EXPECT_FALSE(refusal) << c.sql << ": " << refusal.value_or(QString()).toStdString();
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.sql;
    }

    // None of these reads has exactly one table behind its rows. In the last one A is the name of
    // a WITH query and not of a table.
    const Refused refused[] = {
        {"SELECT * FROM NM_RUVEL R JOIN GN_EMPRE E ON E.COD_EMPR = R.COD_EMPR", "join"},
        {"SELECT * FROM NM_RUVEL R LEFT OUTER JOIN GN_EMPRE E ON E.COD_EMPR = R.COD_EMPR", "join"},
        {"SELECT * FROM NM_RUVEL, GN_EMPRE", "several tables"},
        {"SELECT * FROM NM_RUVEL R, GN_EMPRE E WHERE E.COD_EMPR = R.COD_EMPR", "several tables"},
        {"SELECT * FROM (SELECT * FROM NM_RUVEL) A", "sub-select"},
        {"SELECT 1", "no FROM"},
        {"SELECT * FROM NM_RUVEL UNION SELECT * FROM NM_RUVEL", "compound"},
        {"WITH A AS (SELECT * FROM NM_RUVEL) SELECT * FROM A", "plain SELECT"},
    };
    for (const Refused& c : refused)
        expectRefused(c, refusalOf([&] { singleTableOfFrom(QString::fromUtf8(c.sql)); }));
}

TEST(SqlGuardTest, TurnsParametersIntoMarkersOutsideLiteralsAndComments) {
    // The text mixes what must become a marker with what must not: the cast X::int, names inside
    // comments, and a literal holding both a colon and a question mark.
    const PositionalStatement statement =
        toPositional(QStringLiteral("SELECT X::int FROM T -- :IN_COMMENT ?\n"
                                    "WHERE A = :P_A AND B = ? /* :ALSO */ AND C = ':NOT ?' "
                                    "AND D = :p_a"));
    // Each comment shrinks to one blank, the line comment together with its line end, and the
    // literal is kept letter by letter.
    EXPECT_EQ(statement.sql, QStringLiteral("SELECT X::int FROM T WHERE A = ? AND B = ? AND C = "
                                            "':NOT ?' AND D = ?"));
    // One entry for each marker, in order. The client's own "?" has no name and gives an empty
    // entry, and :p_a gets its own entry and spelling although it repeats :P_A.
    EXPECT_EQ(statement.parameters,
              QStringList({QStringLiteral("P_A"), QString(), QStringLiteral("p_a")}));
}

// The client lists a statement's parameters (Params::ParseSQL) from the same reading the server
// binds them by, so that both name the same ones, each once, in the same order.
TEST(SqlGuardTest, ClientAndServerFindTheSameParameters) {
    struct Case {
        const char* sql;
        QStringList names;
    };
    // In the second case :A is a parameter and ::INTEGER after it a cast. In the fourth, SQL sees
    // E'\' :X', where the backslash keeps the quote from closing, so :X is still literal text. The
    // last shows that $ and letters beyond ASCII belong to a name.
    const Case cases[] = {
        {"SELECT ':X' AS A, \"B:Y\" FROM T WHERE C = :C", {"C"}},
        {"SELECT X::TEXT FROM T WHERE A = :A::INTEGER AND B = ?", {"A"}},
        {"SELECT 1 FROM T -- :X\nWHERE A = :A /* :B */ AND C = :a", {"A"}},
        {"SELECT E'\\' :X' FROM T WHERE A = :A", {"A"}},
        {"SELECT A$B FROM T WHERE C = :C$D AND D = :AÑO", {"C$D", "AÑO"}},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(c.sql);
        EXPECT_FALSE(refusalOf([&] { requireSingleReadStatement(sql); }));
        // toPositional gives one entry for each marker, so unnamed and repeated ones are folded
        // here before comparing. In the third case A and a become the single name A, in its first
        // spelling.
        QStringList bound;
        for (const QString& name : toPositional(sql).parameters)
            if (!name.isEmpty() && !bound.contains(name, Qt::CaseInsensitive))
                bound.append(name);
        EXPECT_EQ(bound, c.names);
        EXPECT_EQ(Params::ParseSQL(sql), c.names);
    }
}

} // namespace
} // namespace cnm::server
