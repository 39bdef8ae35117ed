// Client reads on the engines' own interfaces give the packets that Qt SQL with fromSqlValue
// gives for the same rows, value for value, on both engines: stored values of every column
// type and statements of the client's own, bad values included.
#include "platform/Exceptions.h"
#include "platform/sql/SqlValues.h"
#include "server/Catalogue.h"
#include "server/ProviderEngine.h"
#include "server/SqlGuard.h"
#include "tests/support/ProviderEngineFixture.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <variant>

namespace cnm::server {
namespace {

// A packet, or the message of the error that reading it raised.
using Reading = std::variant<DataPacket, QString>;

class ClientReadTest : public test::ProviderEngineFixture {
protected:
    void SetUp() override {
        ProviderEngineFixture::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (1, 'Uno')"));
        exec(QStringLiteral("INSERT INTO NM_RUVEL (ACT_HORA, COD_EMPR, ANO_PROC, COD_EMPL, "
                            "NRO_CONT, TIP_LIQU, SEC_LIQU, EST_LIQU) VALUES ('2024-03-05 "
                            "10:11:12.345', 1, 2023, 1001, 'C-1001', 'N', 1, 'S')"));
        exec(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL) "
                            "VALUES (1, 1001, 'Ana', 'Paz')"));
        exec(QStringLiteral("INSERT INTO GN_LOGBO (LOG_TIPO, LOG_FECH, COD_EMPL) VALUES ('E', "
                            "'2024-03-05 10:11:12', 1001)"));
    }

    bool sqlite() const { return GetParam() == Engine::SQLite; }

    Reading engineReading(const QString& sql, const QList<ProviderParam>& params = {}) {
        try {
            return engine->getRecords(test::fullRightsClient({1}), QStringLiteral("DtsPTemporal"),
                                      sql, params, -1);
        } catch (const Exception& error) {
            return error.message();
        }
    }

    // The statement read with Qt SQL and converted with fromSqlValue, as the provider engine
    // read before: the catalogue's types, or each unknown column's first value or driver type.
    Reading qtReading(const QString& sql, const QList<ProviderParam>& params = {}) {
        QSqlQuery query(database->connection());
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        const PositionalStatement statement = toPositional(sql);
        if (!query.prepare(statement.sql))
            return query.lastError().text();
        for (const ProviderParam& param : params)
            query.addBindValue(toSqlValue(param.value, param.type, GetParam()));
        if (!query.exec())
            return query.lastError().text();
        const QSqlRecord record = query.record();
        DataPacket packet;
        for (int i = 0; i < record.count(); ++i) {
            FieldDef field;
            field.Name = record.fieldName(i).toUpper();
            if (const ColumnDef* column = findColumn(field.Name))
                field.DataType = column->type;
            packet.fields.append(field);
        }
        try {
            while (query.next()) {
                QList<Variant> row;
                for (int i = 0; i < record.count(); ++i)
                    row.append(fromSqlValue(query.value(i), packet.fields[i].DataType));
                packet.rows.append(row);
            }
        } catch (const Exception& error) {
            return error.message();
        }
        for (int i = 0; i < record.count(); ++i) {
            FieldDef& field = packet.fields[i];
            for (qsizetype r = 0; r < packet.rows.size() && field.DataType == FieldType::Unknown;
                 ++r)
                field.DataType = fieldTypeOf(packet.rows[r][i]);
            if (field.DataType == FieldType::Unknown)
                field.DataType = fieldTypeOf(record.field(i).metaType());
        }
        return packet;
    }

    // Both readings give the same fields and values, or both fail; a failure to convert says
    // the same on both but where Qt's driver lost the text of a date it could not read.
    void expectSameReading(const QString& sql, const QList<ProviderParam>& params = {}) {
        SCOPED_TRACE(sql.toStdString());
        const Reading ours = engineReading(sql, params);
        const Reading qt = qtReading(sql, params);
        if (const auto* message = std::get_if<QString>(&qt)) {
            ASSERT_TRUE(std::holds_alternative<QString>(ours)) << message->toStdString();
            const QString& own = std::get<QString>(ours);
            if (message->contains(QStringLiteral("The stored value ''")))
                EXPECT_TRUE(own.contains(QStringLiteral("is not a date"))) << own.toStdString();
            else
                EXPECT_EQ(own, *message);
            return;
        }
        ASSERT_TRUE(std::holds_alternative<DataPacket>(ours))
            << std::get<QString>(ours).toStdString();
        const DataPacket& packet = std::get<DataPacket>(ours);
        const DataPacket& expected = std::get<DataPacket>(qt);
        ASSERT_EQ(packet.fields.size(), expected.fields.size());
        for (qsizetype i = 0; i < packet.fields.size(); ++i) {
            EXPECT_EQ(packet.fields[i].Name, expected.fields[i].Name);
            EXPECT_EQ(packet.fields[i].DataType, expected.fields[i].DataType)
                << packet.fields[i].Name.toStdString();
        }
        ASSERT_EQ(packet.rows.size(), expected.rows.size());
        for (qsizetype r = 0; r < packet.rows.size(); ++r) {
            for (qsizetype i = 0; i < packet.fields.size(); ++i) {
                const Variant& value = packet.rows[r][i];
                const Variant& want = expected.rows[r][i];
                EXPECT_EQ(value.type(), want.type()) << packet.fields[i].Name.toStdString();
                EXPECT_TRUE(value == want)
                    << packet.fields[i].Name.toStdString() << ": " << VarToStr(value).toStdString()
                    << " instead of " << VarToStr(want).toStdString();
            }
        }
    }
};

// A value stored into the one row of a table, with a bound value as any program may store it.
struct StoredValue {
    const char* table;
    const char* column;
    QVariant value;
};

TEST_P(ClientReadTest, StoredValuesOfEveryColumnTypeReadAsQtSqlReadsThem) {
    const QString longText(20000, u'x');
    const QByteArray bytes("\0\x01\xff\x80 end", 8);
    const StoredValue cases[] = {
        // Fixed and variable texts, memos.
        {"NM_RUVEL", "NRO_CONT", QStringLiteral("")},
        {"NM_RUVEL", "NRO_CONT", QStringLiteral("ñandú €")},
        {"NM_RUVEL", "ADJ_GUID", QVariant(QMetaType::fromType<QString>())},
        {"NM_RUVEL", "ADJ_GUID", QStringLiteral("  spaced  ")},
        {"GN_LOGBO", "LOG_REGI", longText},
        {"GN_LOGBO", "LOG_REGI", QStringLiteral("línea\nnueva\ttab")},
        // Small and plain integers at their ends.
        {"NM_RUVEL", "DIA_LABO", -32768},
        {"NM_RUVEL", "DIA_LABO", 32767},
        {"NM_RUVEL", "DIA_LABO", 0},
        {"NM_RUVEL", "DIA_NOLA", QVariant(QMetaType::fromType<int>())},
        {"NM_RUVEL", "SEC_LIQU", std::numeric_limits<int>::min()},
        {"NM_RUVEL", "CAS_CONT", std::numeric_limits<int>::max()},
        // Doubles: extremes, the smallest denormal, fractions that are not exact.
        {"NM_RUVEL", "SAL_ANUA", 1.7976931348623157e308},
        {"NM_RUVEL", "SAL_ANUA", -1.7976931348623157e308},
        {"NM_RUVEL", "SAL_ANUA", 4.9406564584124654e-324},
        {"NM_RUVEL", "SAL_ANUA", 0.1},
        {"NM_RUVEL", "SAL_ANUA", -0.0},
        {"NM_RUVEL", "FAC_DIAS", 123456789.123456789},
        {"NM_RUVEL", "PTU_DIAS", QVariant(QMetaType::fromType<double>())},
        // Date-times before 1900 and after 2100, and one in a daylight saving gap somewhere.
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("1899-12-30 00:00:00.000")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("1850-01-01 06:30:00.500")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("0001-01-01 00:00:00.000")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2150-06-30 23:59:59.999")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("9999-12-31 23:59:59.999")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-03-10 02:30:00.000")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-03-05 10:11:12")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-03-05 10:11:12.9996")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-03-05 10:11:12.123456")},
        {"NM_RUVEL", "FEC_PAGO", QVariant(QMetaType::fromType<QString>())},
        {"GN_LOGBO", "LOG_FECH", QStringLiteral("2100-01-01 00:00:00.001")},
        // Dates.
        {"BI_EMPLE", "FEC_NACI", QStringLiteral("1850-01-01")},
        {"BI_EMPLE", "FEC_NACI", QStringLiteral("2150-12-31")},
        {"BI_EMPLE", "FEC_NACI", QStringLiteral("0001-01-01")},
        {"BI_EMPLE", "FEC_NACI", QVariant(QMetaType::fromType<QString>())},
        // Byte arrays.
        {"GN_EMPRE", "BMP_REPO", bytes},
        {"GN_EMPRE", "BMP_REPO", QByteArray("")},
        {"GN_EMPRE", "BMP_REPO", QVariant(QMetaType::fromType<QByteArray>())},
    };
    for (const StoredValue& stored : cases) {
        const QString table = QString::fromLatin1(stored.table);
        const QString column = QString::fromLatin1(stored.column);
        SCOPED_TRACE(column.toStdString() + " = " + stored.value.toString().left(40).toStdString());
        exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(table, column), stored.value);
        expectSameReading(QStringLiteral("SELECT %1 FROM %2").arg(column, table));
    }
    // Whole rows too, with the columns in the table's order.
    expectSameReading(QStringLiteral("SELECT * FROM NM_RUVEL"));
}

// Another program may store what the catalogue does not expect where the engine lets it:
// SQLite keeps a text in a number or date column as it came.
TEST_P(ClientReadTest, ValuesTheCatalogueDoesNotExpectGiveTheSameErrorOrValue) {
    if (!sqlite())
        GTEST_SKIP() << "PostgreSQL keeps every column to its type";
    const StoredValue cases[] = {
        {"NM_RUVEL", "DIA_LABO", QStringLiteral("abc")},
        {"NM_RUVEL", "DIA_LABO", 70000},
        {"NM_RUVEL", "DIA_LABO", 2.5},
        {"NM_RUVEL", "SEC_LIQU", QStringLiteral("12")},
        {"NM_RUVEL", "SAL_ANUA", QStringLiteral("abc")},
        {"NM_RUVEL", "SAL_ANUA", QByteArray("\x01\x02", 2)},
        {"NM_RUVEL", "NRO_CONT", 42},
        {"NM_RUVEL", "NRO_CONT", 2.25},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("not a date")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-02-30 00:00:00")},
        {"NM_RUVEL", "FEC_PAGO", 45000},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral(" 2024-03-05 ")},
        {"NM_RUVEL", "FEC_PAGO", QStringLiteral("2024-03-05\u00a0")},
        {"GN_EMPRE", "BMP_REPO", QStringLiteral("text, not bytes")},
    };
    for (const StoredValue& stored : cases) {
        const QString column = QString::fromLatin1(stored.column);
        SCOPED_TRACE(column.toStdString() + " = " + stored.value.toString().toStdString());
        exec(QStringLiteral("UPDATE %1 SET %2 = ?").arg(QString::fromLatin1(stored.table), column),
             stored.value);
        expectSameReading(
            QStringLiteral("SELECT %1 FROM %2").arg(column, QString::fromLatin1(stored.table)));
    }
    // Texts that are not valid UTF-8: a stray byte, an encoded surrogate, an overlong form.
    exec(QStringLiteral("UPDATE NM_RUVEL SET ADJ_GUID = CAST(X'41C3FF42EDA080C0AF43' AS TEXT)"));
    expectSameReading(QStringLiteral("SELECT ADJ_GUID FROM NM_RUVEL"));
}

// A statement's own columns: expressions the catalogue does not know, and values of the
// catalogue's columns that the statement makes of another type.
struct Statement {
    const char* name;
    const char* sqlite;
    const char* postgres;
};

TEST_P(ClientReadTest, TheClientsOwnColumnsReadAsQtSqlReadsThem) {
    const Statement cases[] = {
        {"a count", "SELECT COUNT(*) AS TOTAL FROM NM_RUVEL", nullptr},
        {"numbers of every size",
         "SELECT 1 AS ONE, -9223372036854775807 AS LOW, 9223372036854775807 AS HIGH, 1.5 AS "
         "HALF, 1e300 AS LARGE FROM NM_RUVEL",
         nullptr},
        {"texts", "SELECT 'txt' AS WORD, '' AS BLANK, NRO_CONT || '-x' AS JOINED FROM NM_RUVEL",
         nullptr},
        {"texts that repeat and change from row to row",
         "SELECT T AS NRO_CONT FROM (SELECT 'A' AS T UNION ALL SELECT 'A' UNION ALL SELECT 'B' "
         "UNION ALL SELECT '' UNION ALL SELECT '' UNION ALL SELECT NULL UNION ALL SELECT 'ñ' "
         "UNION ALL SELECT 'sixteen-chars-xx' UNION ALL SELECT 'sixteen-chars-xy' UNION ALL "
         "SELECT 'seventeen-chars-x' UNION ALL SELECT 'seventeen-chars-x' UNION ALL SELECT "
         "'A') AS V",
         nullptr},
        {"a column of nulls only", "SELECT NULL AS NO_VALUE, CAST(NULL AS INTEGER) AS NO_NUMBER",
         nullptr},
        {"no rows", "SELECT NRO_CONT, SAL_ANUA, 1 AS ONE FROM NM_RUVEL WHERE 1 = 0", nullptr},
        {"an aggregate of a column",
         "SELECT MAX(FEC_PAGO) AS LAST, SUM(SEC_LIQU) AS SECS FROM NM_RUVEL", nullptr},
        {"a text in a number field", "SELECT 'abc' AS DIA_LABO", nullptr},
        {"a number out of a field's range", "SELECT 70000 AS DIA_LABO", nullptr},
        {"a number in a text field", "SELECT 42 AS NRO_CONT, 2.5 AS ADJ_GUID", nullptr},
        {"a malformed date", "SELECT 'nope' AS FEC_PAGO", nullptr},
        {"a null key", "SELECT NULL AS COD_EMPL, NULL AS ACT_HORA", nullptr},
        {"a number in a date field", "SELECT 45000 AS FEC_PAGO", nullptr},
        {"typed values", "SELECT 1 AS FLAG, X'00FF' AS RAW",
         "SELECT TRUE AS FLAG, FALSE AS OFF, '\\x00ff'::bytea AS RAW, CAST(7 AS SMALLINT) AS "
         "SMALL, CAST(7 AS BIGINT) AS BIG, CAST(0.25 AS REAL) AS SINGLE"},
        {"dates as the engine types them", nullptr,
         "SELECT DATE '1850-01-01' AS OLD_DAY, DATE '2150-12-31' AS LATE_DAY, TIME '10:11:12.5' "
         "AS CLOCK, TIMESTAMP '2024-03-05 10:11:12.5' AS STAMP, TIMESTAMP '1850-01-01 "
         "00:00:00' AS OLD_STAMP, TIMESTAMPTZ '2024-03-05 10:11:12+00' AS MOMENT"},
        {"dates no date field can hold", nullptr, "SELECT DATE '10000-01-01' AS FEC_NACI"},
        {"a date before the common era", nullptr,
         "SELECT TIMESTAMP '0044-03-15 10:00:00 BC' AS FEC_PAGO"},
        {"an endless date", nullptr, "SELECT TIMESTAMP 'infinity' AS FEC_PAGO"},
        {"a numeric beyond a double", nullptr,
         "SELECT CAST(repeat('9', 400) AS NUMERIC) AS HUGE, "
         "CAST('-Infinity' AS DOUBLE PRECISION) AS LOWEST"},
        {"a date as text", nullptr, "SELECT CAST(FEC_PAGO AS VARCHAR) AS FEC_PAGO FROM NM_RUVEL"},
        {"a boolean in a text field", nullptr, "SELECT TRUE AS NRO_CONT"},
    };
    for (const Statement& statement : cases) {
        SCOPED_TRACE(statement.name);
        const char* sql = sqlite() || !statement.postgres ? statement.sqlite : statement.postgres;
        if (!sql)
            continue;
        expectSameReading(QString::fromUtf8(sql));
    }
}

// One parameter of a statement, bound as Qt SQL binds it: a null text binds NULL, an empty one
// does not.
struct Parameter {
    const char* condition;
    FieldType type;
    Variant value;
};

TEST_P(ClientReadTest, ParametersBindAsQtSqlBindsThem) {
    exec(QStringLiteral("UPDATE NM_RUVEL SET SAL_ANUA = 12000.5, FEC_PAGO = '2024-04-30 "
                        "00:00:00.000', ADJ_GUID = ''"));
    const Parameter cases[] = {
        {"NRO_CONT = :P", FieldType::String, QStringLiteral("C-1001")},
        {"ADJ_GUID = :P", FieldType::String, QStringLiteral("")},
        {"ADJ_GUID = :P", FieldType::String, QString()},
        {"COALESCE(:P, 'none') = 'none'", FieldType::String, QString()},
        {"COD_EMPR = :P", FieldType::Smallint, 1},
        {"COD_EMPR = :P", FieldType::Unknown, QStringLiteral("1")},
        {"SAL_ANUA > :P", FieldType::Float, 12000.25},
        {"SAL_ANUA > :P", FieldType::Integer, 12000},
        {"SAL_ANUA < :P", FieldType::Unknown, 1e300},
        {"FEC_PAGO < :P", FieldType::DateTime,
         DateTime::fromDateTime(QDate(2024, 5, 1), QTime(8, 30))},
        {"FEC_PAGO = :P", FieldType::Date, DateTime::fromDate(QDate(2024, 4, 30))},
        {"ANO_PROC = :P", FieldType::Unknown, Variant::null()},
    };
    for (const Parameter& parameter : cases) {
        SCOPED_TRACE(VarToStr(parameter.value).toStdString());
        expectSameReading(QStringLiteral("SELECT COUNT(*) AS TOTAL FROM NM_RUVEL WHERE %1")
                              .arg(QString::fromLatin1(parameter.condition)),
                          {{QStringLiteral("P"), parameter.type, parameter.value}});
    }
}

CNM_FOR_BOTH_ENGINES(ClientReadTest);

} // namespace
} // namespace cnm::server
