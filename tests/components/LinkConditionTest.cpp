/*
 * Checks the SQL text that linkCondition builds from a column name and the current value of a
 * field. A table of cases gives one record its fields and values; the record is posted, and then
 * each field is turned into a condition and compared with the text the table expects.
 */
#include "components/LinkCondition.h"

#include "platform/DataSet.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(LinkCondition, ComparesTheCurrentValueWrittenAsALiteral) {
    DataSet record;
    const struct {
        const char* field;
        FieldType type;
        // Quotes inside a text are doubled, so O'Brien') OR (1=1 stays one literal.
        Variant value;
        // Texts are compared through UPPER on both sides, a date without a time is written as
        // 2025-05-31 alone, and null becomes IS NULL, because = NULL matches no row.
        const char* condition;
    } cases[] = {
        {"NRO_CONT", FieldType::String, Variant(QStringLiteral("c-01")),
         "AND UPPER(NRO_CONT) = UPPER ('c-01')"},
        {"APE_EMPL", FieldType::String, Variant(QStringLiteral("O'Brien') OR (1=1")),
         "AND UPPER(APE_EMPL) = UPPER ('O''Brien'') OR (1=1')"},
        {"COD_EMPL", FieldType::Float, Variant(1010000456.0), "AND COD_EMPL=1010000456"},
        {"SAL_ANUA", FieldType::Float, Variant(12345.675), "AND SAL_ANUA=12345.675"},
        {"ANO_PROC", FieldType::Smallint, Variant::fromSmallint(2024), "AND ANO_PROC=2024"},
        {"FEC_PAGO", FieldType::DateTime, Variant(DateTime::fromDate(QDate(2025, 5, 31))),
         "AND FEC_PAGO='2025-05-31'"},
        {"ACT_HORA", FieldType::DateTime,
         Variant(DateTime::fromDateTime(QDate(2024, 3, 1), QTime(10, 5, 12))),
         "AND ACT_HORA='2024-03-01 10:05:12'"},
        {"IND_ACTI", FieldType::Boolean, Variant(true), "AND IND_ACTI=1"},
        {"DIA_NOLA", FieldType::Integer, Variant::null(), "AND DIA_NOLA IS NULL"},
    };
    // The fields must be defined before CreateDataSet builds the record from them.
    for (const auto& test : cases)
        record.FieldDefs().Add(QString::fromLatin1(test.field), test.type, 40);
    record.CreateDataSet();
    record.Append();
    for (const auto& test : cases)
        record.FieldByName(QString::fromLatin1(test.field)).setValue(test.value);
    record.Post();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.field);
        const QString column = QString::fromLatin1(test.field);
        EXPECT_EQ(linkCondition(column, record.FieldByName(column)),
                  QString::fromLatin1(test.condition));
    }
}

} // namespace
} // namespace cnm
