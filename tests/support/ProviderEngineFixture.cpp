#include "tests/support/ProviderEngineFixture.h"

#include "server/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cnm::test {

void ProviderEngineFixture::SetUp() {
    CNM_REQUIRE_DATABASE(testDatabase);
    database.emplace(testDatabase.url());
    server::ensureSchema(*database);
    engine.emplace(*database);
}

void ProviderEngineFixture::exec(const QString& sql, const QVariant& value) {
    QSqlQuery query(database->connection());
    bool done = false;
    if (value.isValid()) {
        done = query.prepare(sql);
        query.addBindValue(value);
        done = done && query.exec();
    } else {
        done = query.exec(sql);
    }
    ASSERT_TRUE(done) << query.lastError().text().toStdString() << "\n" << sql.toStdString();
}

} // namespace cnm::test
