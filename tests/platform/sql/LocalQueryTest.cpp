// Local queries over a Qt SQL connection.
#include "platform/sql/LocalQuery.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(LocalQueryTest, ReadsWithBoundParameters) {
    QTemporaryDir folder;
    const QString name = QStringLiteral("local-query-test");
    {
        // The inner scope ends the lives of the connection handle and both queries before
        // removeDatabase runs; Qt warns about removing a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(folder.filePath(QStringLiteral("local.db")));
        ASSERT_TRUE(db.open());
        QSqlQuery setup(db);
        ASSERT_TRUE(setup.exec(QStringLiteral("CREATE TABLE T (A INTEGER, B TEXT, C REAL)")));
        ASSERT_TRUE(
            setup.exec(QStringLiteral("INSERT INTO T VALUES (1, 'uno', 1.5), (2, 'dos', NULL)")));
        LocalQuery query;
        query.setConnectionName(name);
        // P_B comes before P_A in the statement. With "dos" and -1 just the second row matches;
        // were the two values swapped, neither condition would find a row and the count would be
        // 0.
        query.setSQL(QStringLiteral("SELECT A, B, C FROM T WHERE B = :P_B OR A = :P_A"));
        query.Params().ParamByName(QStringLiteral("P_B")).setAsString(QStringLiteral("dos"));
        query.Params().ParamByName(QStringLiteral("P_A")).setAsInteger(-1);
        query.Open();
        ASSERT_EQ(query.RecordCount(), 1);
        EXPECT_EQ(query.FieldByName(QStringLiteral("A")).AsInteger(), 2);
        EXPECT_TRUE(query.FieldByName(QStringLiteral("C")).IsNull());
        query.Close();
        // The same query object is reused after Close. The missing table has to surface as
        // EDatabaseError from Open, since setSQL stands outside the expectation.
        query.setSQL(QStringLiteral("SELECT * FROM NOWHERE"));
        EXPECT_THROW(query.Open(), EDatabaseError);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
} // namespace cnm
