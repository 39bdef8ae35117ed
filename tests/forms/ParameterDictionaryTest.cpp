/*
 * Checks how the parameters of a data set become a dictionary of values and OLE type codes. One
 * test walks the table from field type to code; the other sets a command text, fills the
 * parameters found in it and reads the dictionary built from them. The typed setters decide the
 * code under which a value is sent.
 */
#include "forms/ParameterDictionary.h"

#include "platform/ClientDataSet.h"
#include "platform/VariantTypes.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

// The OLE codes the dictionary sends each parameter as, from the table of type codes: every
// data type.
TEST(ParameterDictionaryTest, EveryDataTypeHasItsVariantCode) {
    // Several types share a code: the three string types give varString, and date, time and
    // date-time give varDate. Types without a code of their own, such as Largeint or Blob, fall
    // back to varVariant.
    const std::pair<FieldType, quint16> cases[] = {
        {FieldType::Unknown, varVariant},   {FieldType::String, varString},
        {FieldType::FixedChar, varString},  {FieldType::WideString, varString},
        {FieldType::Smallint, varSmallint}, {FieldType::Integer, varInteger},
        {FieldType::Largeint, varVariant},  {FieldType::Word, varVariant},
        {FieldType::Boolean, varBoolean},   {FieldType::Float, varDouble},
        {FieldType::Currency, varVariant},  {FieldType::BCD, varVariant},
        {FieldType::Date, varDate},         {FieldType::Time, varDate},
        {FieldType::DateTime, varDate},     {FieldType::Memo, varVariant},
        {FieldType::Blob, varVariant},      {FieldType::Bytes, varVariant},
        {FieldType::AutoInc, varVariant},
    };
    for (const auto& [dataType, code] : cases)
        EXPECT_EQ(parameterTypeOf(dataType), code) << int(dataType);
}

TEST(ParameterDictionaryTest, NamesValuesAndTypesOfTheParameters) {
    ClientDataSet noParams;
    noParams.setCommandText(QStringLiteral("SELECT * FROM GN_EMPRE"));
    // A command without parameters gives a null pointer, not an empty dictionary, so callers must
    // test the pointer before using it.
    EXPECT_EQ(parameterDictionary(noParams), nullptr);

    ClientDataSet withParams;
    // Setting the text creates one parameter for each name after a colon, which is why ParamByName
    // finds them straight away.
    withParams.setCommandText(
        QStringLiteral("UPDATE X SET A = :PST_A, B = :PSM_B, C = :PFL_C, D = :PDT_D, E = :P_E"));
    withParams.Params().ParamByName(QStringLiteral("PST_A")).setAsString(QStringLiteral("a"));
    withParams.Params().ParamByName(QStringLiteral("PSM_B")).setAsSmallInt(2);
    withParams.Params().ParamByName(QStringLiteral("PFL_C")).setAsFloat(3.5);
    withParams.Params().ParamByName(QStringLiteral("PDT_D")).setAsDateTime(DateTime(45000.5));
    const std::unique_ptr<TZParamsDictionary> dictionary = parameterDictionary(withParams);
    ASSERT_NE(dictionary, nullptr);
    // P_E counts too, although it was given no value.
    EXPECT_EQ(dictionary->size(), 5);
    EXPECT_EQ(dictionary->value(QStringLiteral("PST_A")).TIP_DATO, varString);
    EXPECT_EQ(dictionary->value(QStringLiteral("PSM_B")).TIP_DATO, varSmallint);
    EXPECT_EQ(dictionary->value(QStringLiteral("PFL_C")).TIP_DATO, varDouble);
    EXPECT_EQ(dictionary->value(QStringLiteral("PDT_D")).TIP_DATO, varDate);
    // With no setter called, the parameter has no specific type: it is sent as varVariant with a
    // null value.
    EXPECT_EQ(dictionary->value(QStringLiteral("P_E")).TIP_DATO, varVariant);
    EXPECT_TRUE(dictionary->value(QStringLiteral("PSM_B")).VAL_PARA == 2);
    EXPECT_TRUE(dictionary->value(QStringLiteral("P_E")).VAL_PARA.isNull());
}

} // namespace
} // namespace cnm
