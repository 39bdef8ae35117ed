// The rows of the variant type table against what Variant and Field do with each code.
#include "platform/VariantTypes.h"

#include "platform/DataSet.h"
#include "platform/Variant.h"
#include "tests/support/VariantSamples.h"

#include <gtest/gtest.h>
#include <limits>

namespace cnm {
namespace {

using test::samplesOf;

// The upper bounds in the table are unsigned, so this signed maximum is cast to quint64 wherever
// it is compared with one.
constexpr qint64 int64Max = std::numeric_limits<qint64>::max();

// Labels a failure with the row's name and its code as at least four hexadecimal digits padded
// with zeros, so a code of 17 reads "($0011)".
QString trace(const VariantTypeTraits& row) {
    return QStringLiteral("%1 ($%2)")
        .arg(QString::fromLatin1(row.name))
        .arg(row.code, 4, 16, QLatin1Char(u'0'));
}

TEST(VariantTypeTable, EveryCodeHasTheNameVariantGivesIt) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        EXPECT_EQ(Variant::typeName(row.code), QString::fromLatin1(row.name));
        // The addresses are compared, not the contents: the lookup has to hand back the table's
        // own row. Two rows sharing a code would fail here, because one lookup cannot return both
        // addresses.
        EXPECT_EQ(findVariantType(row.code), &row) << trace(row).toStdString();
    }
    EXPECT_EQ(findVariantType(0x000F), nullptr);
    // An array flag combined with an element code is no row of its own, so a caller has to take
    // the flag off before looking up the element type.
    EXPECT_EQ(findVariantType(varArray | varInteger), nullptr);
    EXPECT_EQ(findVariantType(0xFFFF), nullptr);
    // A code outside the table gives the kind None instead of failing, which lets callers skip the
    // null check that findVariantType needs.
    EXPECT_EQ(variantKindOf(0x4000), VariantKind::None);
}

// Each value is made by its code's own factory; a row whose kind or range disagrees with how
// Variant keeps the value breaks a conversion below.
TEST(VariantTypeTable, EveryRowAgreesWithTheValuesOfItsCode) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        if (row.kind == VariantKind::None)
            continue;
        SCOPED_TRACE(trace(row).toStdString());
        for (const Variant& value : samplesOf(row.code)) {
            EXPECT_EQ(value.isEmpty(), row.kind == VariantKind::Empty);
            EXPECT_EQ(value.isNull(), row.kind == VariantKind::Null);
            // The groups overlap on purpose: a Boolean counts as an ordinal and Currency as a
            // float, while a byte array below answers to both isByteArray and isArray.
            EXPECT_EQ(value.isOrdinal(),
                      row.kind == VariantKind::Integer || row.kind == VariantKind::Boolean);
            EXPECT_EQ(value.isFloat(),
                      row.kind == VariantKind::Real || row.kind == VariantKind::Currency);
            EXPECT_EQ(value.isString(), row.kind == VariantKind::Text);
            EXPECT_EQ(value.isByteArray(), row.kind == VariantKind::Bytes);
            EXPECT_EQ(value.isArray(),
                      row.kind == VariantKind::Bytes || row.kind == VariantKind::Array);
            if (value.isArray() || value.isEmptyOrNull())
                continue;
            // Every scalar reads back from its own text into its own code.
            const Variant back = Variant(value.toString()).convertTo(row.code);
            // The code is checked as well as the value, so a conversion that yields an equal value
            // under a different code is still caught.
            EXPECT_EQ(back.type(), row.code);
            EXPECT_TRUE(back == value) << value.toString().toStdString();
        }
    }
}

TEST(VariantTypeTable, IntegerRangesAreThoseOfTheFactories) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        if (row.kind != VariantKind::Integer)
            continue;
        SCOPED_TRACE(trace(row).toStdString());
        const QList<Variant> bounds = samplesOf(row.code);
        // Integer samples come as the lowest value, then the highest. The assertion guards the
        // indexing below, and a wrong count ends the whole test, not just this row.
        ASSERT_EQ(bounds.size(), 2);
        EXPECT_EQ(bounds[0].toInt64(), row.range.low);
        // The upper bound is compared as text because an unsigned 64-bit maximum does not fit the
        // qint64 that toInt64 returns.
        EXPECT_EQ(bounds[1].toString(), QString::number(row.range.high));
        EXPECT_EQ(row.isSignedInteger(), row.code != varUInt64);
        // Subtracting one from the lowest qint64 would overflow, so a row that starts there has no
        // value below it to try. For a low bound of -32768 the value tried is -32769.
        if (row.range.low > std::numeric_limits<qint64>::min()) {
            EXPECT_THROW(Variant(row.range.low - 1).convertTo(row.code), EVariantOverflowError);
        }
        // The guard keeps both the cast and the added one within qint64. A high bound of 32767
        // tries 32768; a row reaching the qint64 maximum or more has nothing beyond it that these
        // calls could carry.
        if (row.range.high < quint64(int64Max)) {
            const auto beyond = static_cast<qint64>(row.range.high) + 1;
            EXPECT_THROW(Variant(beyond).convertTo(row.code), EVariantOverflowError);
            EXPECT_THROW(Variant::fromInteger(row.code, beyond), EVariantOverflowError);
        }
        // fromInteger takes a signed value and refuses varUInt64 outright, as checked after the
        // loop, so the upper bound is built this way for the other integer rows.
        if (row.isSignedInteger()) {
            const Variant highest =
                Variant::fromInteger(row.code, static_cast<qint64>(row.range.high));
            EXPECT_EQ(highest.type(), row.code);
            EXPECT_TRUE(highest == bounds[1]);
        }
    }
    // The code is refused, not the number: 1 would fit both types.
    EXPECT_THROW(Variant::fromInteger(varUInt64, 1), EVariantError);
    EXPECT_THROW(Variant::fromInteger(varDouble, 1), EVariantError);
}

TEST(VariantTypeTable, OnlySinglesLoseDigits) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        if (row.kind != VariantKind::Real)
            continue;
        SCOPED_TRACE(trace(row).toStdString());
        // This relies on the first sample of each real type being 0.1. That number has no exact
        // binary form, so a single widened to double differs from the double 0.1, while a stored
        // double compares equal. A different first sample would make this true for every row.
        const bool widened = samplesOf(row.code).value(0).toDouble() != 0.1;
        EXPECT_EQ(row.singlePrecision, widened);
    }
}

// Field converts each type on its own; the table must name the code it ends with.
TEST(VariantTypeTable, FieldsKeepTheirValuesWithTheirStorageCode) {
    // The order matters, since the choice below picks by index: text, Boolean, bytes, date. The
    // text "7" serves the remaining kinds because it reads both as text and as a number.
    const Variant input[] = {Variant(QStringLiteral("7")), Variant(true),
                             Variant(QByteArray("\x01\x02", 2)),
                             Variant(DateTime::fromDateTime({2024, 2, 29}, {13, 45}))};
    // Walks the enumerators by number, so a field type placed before String or after AutoInc is
    // not covered until these bounds change.
    for (auto type = static_cast<int>(FieldType::String);
         type <= static_cast<int>(FieldType::AutoInc); ++type) {
        const auto fieldType = static_cast<FieldType>(type);
        SCOPED_TRACE(type);
        const VariantTypeTraits* storage = storageTypeOf(fieldType);
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(storage, nullptr);
        // Each type gets its own dataset with one field. The definition has to precede
        // CreateDataSet, and a record has to be open through Append before the field takes a
        // value.
        DataSet dataSet;
        dataSet.FieldDefs().Add(QStringLiteral("F"), fieldType);
        dataSet.CreateDataSet();
        dataSet.Append();
        Field& field = dataSet.FieldByName(QStringLiteral("F"));
        const Variant& value = storage->kind == VariantKind::Boolean ? input[1]
                               : storage->kind == VariantKind::Bytes ? input[2]
                               : storage->kind == VariantKind::Date  ? input[3]
                                                                     : input[0];
        field.setValue(value);
        EXPECT_EQ(field.Value().type(), storage->code);
    }
    EXPECT_EQ(storageTypeOf(FieldType::Unknown), nullptr);
    EXPECT_EQ(storageKindOf(FieldType::Unknown), VariantKind::None);
}

// What the suite's parameter dictionary converts each parameter to before it is sent.
TEST(VariantTypeTable, ParametersAreSentAsTheSuiteConvertsThem) {
    // The three date and time types share varDate. Types without a specific conversion, Unknown
    // among them, go out as varVariant; that includes Word and Largeint, although Smallint and
    // Integer have codes of their own.
    const std::pair<FieldType, quint16> cases[] = {
        {FieldType::String, varString},     {FieldType::FixedChar, varString},
        {FieldType::WideString, varString}, {FieldType::Smallint, varSmallint},
        {FieldType::Integer, varInteger},   {FieldType::Boolean, varBoolean},
        {FieldType::Float, varDouble},      {FieldType::Date, varDate},
        {FieldType::Time, varDate},         {FieldType::DateTime, varDate},
        {FieldType::Word, varVariant},      {FieldType::Largeint, varVariant},
        {FieldType::Currency, varVariant},  {FieldType::BCD, varVariant},
        {FieldType::Memo, varVariant},      {FieldType::Blob, varVariant},
        {FieldType::AutoInc, varVariant},   {FieldType::Unknown, varVariant},
    };
    for (const auto& [fieldType, code] : cases)
        EXPECT_EQ(parameterTypeOf(fieldType), code) << static_cast<int>(fieldType);
}

TEST(VariantTypeTable, SchemaTypesFindTheirRow) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        // Text rows are left out here and checked by kind alone below, which holds whichever text
        // row the lookup for "string" returns.
        if (!row.schemaType || row.kind == VariantKind::Text)
            continue;
        EXPECT_EQ(findSchemaType(QString::fromLatin1(row.schemaType)), &row)
            << trace(row).toStdString();
    }
    EXPECT_EQ(findSchemaType(u"string")->kind, VariantKind::Text);
    // The lookup is case-sensitive, and an unlisted name gives null, not a default row.
    EXPECT_EQ(findSchemaType(u"String"), nullptr);
    EXPECT_EQ(findSchemaType(u"duration"), nullptr);
}

} // namespace
} // namespace cnm
