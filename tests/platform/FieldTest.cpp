/*
 * Checks how a dataset field converts, refuses, formats and reports values. The table tests build
 * a fresh one-field dataset for each row, write a value through the field and read it back, so
 * that no case sees what another stored. The later tests share a two-field fixture and cover
 * events, read-only fields, names and order in the field list. Both set-ups define the fields
 * first, then create the dataset, then append, since the fields are written while a new record is
 * being typed.
 */
#include "platform/DataSet.h"

#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// The same day at midnight and at 13:45, so a case can show whether the time of day was kept or
// dropped.
const DateTime payDay = DateTime::fromDate(QDate(2024, 3, 5));
const DateTime payDayAfternoon = DateTime::fromDateTime(QDate(2024, 3, 5), QTime(13, 45));

// An in-memory dataset with one field, inserting a record.
class SingleField {
public:
    // The new record is never posted; the tests work on the values while it is still being
    // inserted.
    SingleField(FieldType type, int size = 0) {
        dataSet.setName(QStringLiteral("Cds"));
        dataSet.FieldDefs().Add(QStringLiteral("F"), type, size);
        dataSet.CreateDataSet();
        dataSet.Append();
    }

    // The reference points into the dataset of this object, so it must not be used after the
    // object is gone.
    Field& field() { return dataSet.FieldByName(QStringLiteral("F")); }

    DataSet dataSet;
};

struct ConversionCase {
    const char* name;
    FieldType type;
    // Length for the text types; the others are given 0.
    int size;
    Variant input;
    Variant stored;
};

// Pins what a write turns a value into. A half goes to the even neighbour, so 2.5 is stored as 2,
// and fixed text is cut, so "ABCDE" in size 3 becomes "ABC". Empty text stays empty text in a text
// field but clears a number to null.
TEST(FieldConversion, StoresValuesAsTheFieldTypeHoldsThem) {
    const ConversionCase cases[] = {
        {"float from text", FieldType::Float, 0, Variant("12.5"), Variant(12.5)},
        {"float from integer", FieldType::Float, 0, Variant(3), Variant(3.0)},
        {"integer from text", FieldType::Integer, 0, Variant(" 42 "), Variant(42)},
        {"integer rounds half to even", FieldType::Integer, 0, Variant(2.5), Variant(2)},
        {"smallint lowest", FieldType::Smallint, 0, Variant(-32768), Variant::fromSmallint(-32768)},
        {"word highest", FieldType::Word, 0, Variant("65535"), Variant::fromWord(65535)},
        {"largeint", FieldType::Largeint, 0, Variant("9000000000"), Variant(qint64{9000000000})},
        {"fixed text cut to size", FieldType::FixedChar, 3, Variant("ABCDE"), Variant("ABC")},
        {"text kept as given", FieldType::String, 10, Variant(" a "), Variant(" a ")},
        {"empty text kept in a text field", FieldType::String, 5, Variant(""), Variant("")},
        {"empty text clears a number", FieldType::Float, 0, Variant(""), Variant::null()},
        {"null", FieldType::Integer, 0, Variant::null(), Variant::null()},
        {"boolean from a prefix", FieldType::Boolean, 0, Variant("t"), Variant(true)},
        {"boolean from a word", FieldType::Boolean, 0, Variant("FALSE"), Variant(false)},
        {"date from text", FieldType::Date, 0, Variant("05/03/2024"), Variant(payDay)},
        {"date drops the time", FieldType::Date, 0, Variant(payDayAfternoon), Variant(payDay)},
        {"date-time from text", FieldType::DateTime, 0, Variant("05/03/2024 13:45"),
         Variant(payDayAfternoon)},
        {"time keeps the time of day", FieldType::Time, 0, Variant(payDayAfternoon),
         Variant(DateTime::fromTime(QTime(13, 45)))},
        {"bcd from text", FieldType::BCD, 0, Variant("12.34"),
         Variant(Currency::fromDouble(12.34))},
    };
    for (const ConversionCase& test : cases) {
        SCOPED_TRACE(test.name);
        SingleField single(test.type, test.size);
        single.field().setValue(test.input);
        Variant stored = single.field().Value();
        // The type is compared as well as the value, so that 3 written to a float field has to
        // come back as the floating 3.0 and not as an integer.
        EXPECT_EQ(stored.type(), test.stored.type());
        EXPECT_TRUE(stored == test.stored) << single.field().AsString().toStdString();
    }
}

// Two kinds of refusal: text that cannot be read as the type raises a conversion error, while a
// number that can be read but lies outside the field's range raises a database error. The text
// "-32769" is of the second kind, as it parses before it fails the Smallint range.
struct ConversionErrorCase {
    FieldType type;
    Variant input;
    bool isDatabaseError; // else a conversion error
    const char* message;
};

TEST(FieldConversion, RefusesBadTextAndOutOfRangeValues) {
    const ConversionErrorCase cases[] = {
        {FieldType::Float, Variant("abc"), false, "'abc' is not a valid floating point value"},
        {FieldType::Float, Variant("1,5"), false, "'1,5' is not a valid floating point value"},
        {FieldType::Integer, Variant("4.2"), false, "'4.2' is not a valid integer value"},
        {FieldType::Boolean, Variant("quizá"), false, "'quizá' is not a valid boolean value"},
        {FieldType::Date, Variant("31/02/2024"), false, "'31/02/2024' is not a valid date"},
        {FieldType::Smallint, Variant(40000), true,
         "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
        {FieldType::Smallint, Variant("-32769"), true,
         "-32769 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
        {FieldType::Word, Variant(-1), true,
         "-1 is not a valid value for field 'F'. The allowed range is 0 to 65535"},
        {FieldType::Integer, Variant(qint64{3000000000}), true,
         "3000000000 is not a valid value for field 'F'. The allowed range is -2147483648 to "
         "2147483647"},
    };
    for (const ConversionErrorCase& test : cases) {
        SCOPED_TRACE(test.message);
        SingleField single(test.type);
        // Whichever handler runs checks the flag, so an error with the right text but of the wrong
        // class still fails.
        try {
            single.field().setValue(test.input);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& error) {
            EXPECT_TRUE(test.isDatabaseError);
            EXPECT_EQ(error.message(), QString::fromUtf8(test.message));
        } catch (const EConvertError& error) {
            EXPECT_FALSE(test.isDatabaseError);
            EXPECT_EQ(error.message(), QString::fromUtf8(test.message));
        }
        EXPECT_TRUE(single.field().IsNull()) << "a refused value changes nothing";
        // The record was only appended, so a refused write must leave it counted as untouched.
        EXPECT_FALSE(single.dataSet.Modified());
    }
}

TEST(FieldConversion, GettersConvertByTheStoredValue) {
    SingleField number(FieldType::Float);
    number.field().setAsFloat(2.5);
    EXPECT_EQ(number.field().AsString(), QStringLiteral("2.5"));
    // Reading rounds like writing does: 2.5 halves to the even 2.
    EXPECT_EQ(number.field().AsInteger(), 2);
    EXPECT_TRUE(number.field().AsBoolean());

    SingleField text(FieldType::String, 10);
    text.field().setAsString(QStringLiteral("12"));
    EXPECT_EQ(text.field().AsInteger(), 12);
    EXPECT_EQ(text.field().AsFloat(), 12.0);
    text.field().setAsString(QStringLiteral("Yes"));
    EXPECT_TRUE(text.field().AsBoolean());
    text.field().setAsString(QStringLiteral("no"));
    EXPECT_FALSE(text.field().AsBoolean());
    // The field still holds "no", which reads as a boolean but not as a number.
    EXPECT_THROW(text.field().AsInteger(), EConvertError);

    SingleField flag(FieldType::Boolean);
    flag.field().setAsBoolean(true);
    EXPECT_EQ(flag.field().AsString(), QStringLiteral("True"));
    // True counts as -1 when read as an integer, not as 1.
    EXPECT_EQ(flag.field().AsInteger(), -1);

    SingleField date(FieldType::DateTime);
    date.field().setAsDateTime(payDayAfternoon);
    EXPECT_EQ(date.field().AsString(), QStringLiteral("05/03/2024 13:45:00"));
    EXPECT_EQ(date.field().AsDateTime(), payDayAfternoon);

    // A null field does not throw from its typed getters. They give the zero value of their type,
    // so a caller that must tell null from 0 or False has to ask IsNull.
    SingleField empty(FieldType::Integer);
    EXPECT_TRUE(empty.field().IsNull());
    EXPECT_TRUE(empty.field().Value().isNull());
    EXPECT_EQ(empty.field().AsString(), QString());
    EXPECT_EQ(empty.field().AsInteger(), 0);
    EXPECT_EQ(empty.field().AsFloat(), 0.0);
    EXPECT_FALSE(empty.field().AsBoolean());
    EXPECT_EQ(empty.field().AsDateTime(), DateTime());
}

struct DisplayCase {
    FieldType type;
    const char* format;
    Variant value;
    const char* expected;
};

// Format cases come in pairs that differ in one point. With 0 before the decimal point a digit is
// printed even when it is zero, with # it is not, so 0.5 gives ".50" under "#,##.00". Digits past
// the format are rounded: 0.123456789 with eight decimals gives 0.12345679. A null shows as empty
// text, and a text field ignores a numeric format.
TEST(FieldDisplay, AppliesTheDisplayFormat) {
    const DisplayCase cases[] = {
        {FieldType::Float, "#,##0.00", Variant(1234.5), "1,234.50"},
        {FieldType::Float, "#,##0.00", Variant(0.0), "0.00"},
        {FieldType::Float, "#,##.00", Variant(1234.5), "1,234.50"},
        {FieldType::Float, "#,##.00", Variant(0.5), ".50"},
        {FieldType::Float, "#,##0.00000000", Variant(0.123456789), "0.12345679"},
        {FieldType::Float, "#,##0.00000000", Variant(-1234567.5), "-1,234,567.50000000"},
        {FieldType::Smallint, "#,##0", Variant(12345), "12,345"},
        {FieldType::Float, "", Variant(2.5), "2.5"},
        {FieldType::Float, "#,##0.00", Variant::null(), ""},
        {FieldType::Date, "dd/mm/yyyy", Variant(payDay), "05/03/2024"},
        {FieldType::DateTime, "dd/mm/yyyy hh:nn", Variant(payDayAfternoon), "05/03/2024 13:45"},
        {FieldType::Date, "", Variant(payDay), "05/03/2024"},
        {FieldType::String, "#,##0.00", Variant("texto"), "texto"},
    };
    for (const DisplayCase& test : cases) {
        SCOPED_TRACE(test.expected);
        SingleField single(test.type, 10);
        single.field().setDisplayFormat(QString::fromLatin1(test.format));
        single.field().setValue(test.value);
        EXPECT_EQ(single.field().DisplayText(), QString::fromLatin1(test.expected));
        // Formatting a value passed in has to agree with formatting the one stored in the field.
        EXPECT_EQ(single.field().formatDisplayText(test.value), QString::fromLatin1(test.expected));
    }

    // Text is the form for editing and DisplayText the form for showing. The first must stay free
    // of grouping commas, because a number with a comma in it, such as "1,5", is refused when
    // written.
    SingleField amount(FieldType::Float);
    amount.field().setDisplayFormat(QStringLiteral("#,##0.00"));
    amount.field().setText(QStringLiteral("1234.5"));
    EXPECT_EQ(amount.field().Text(), QStringLiteral("1234.5")) << "the edit text has no format";
    EXPECT_EQ(amount.field().DisplayText(), QStringLiteral("1,234.50"));
}

class FieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        dataSet.setName(QStringLiteral("QryNmRuvel"));
        // Keeping the address relies on the dataset owning the fields and not moving them in
        // memory; the tests use these pointers after the dataset is opened, and one does after
        // reordering the list.
        code = &dataSet.addField(QStringLiteral("COD_EMPL"), FieldType::Float);
        name = &dataSet.addField(QStringLiteral("NOMBRE"), FieldType::String, 20);
        name->setDisplayLabel(QStringLiteral("Nombre"));
        dataSet.CreateDataSet();
        dataSet.Append();
    }

    DataSet dataSet;
    Field* code = nullptr;
    Field* name = nullptr;
};

TEST_F(FieldTest, DescribesItself) {
    // No label was set on this field, so its name stands in.
    EXPECT_EQ(code->DisplayLabel(), QStringLiteral("COD_EMPL"));
    EXPECT_EQ(name->DisplayLabel(), QStringLiteral("Nombre"));
    EXPECT_EQ(name->FieldKind(), FieldKind::Data);
    EXPECT_TRUE(name->Visible());
    EXPECT_EQ(name->ProviderFlags(), ProviderFlag::InUpdate | ProviderFlag::InWhere);
    // The lookup ignores case and returns the very same object, hence the comparison of addresses.
    EXPECT_EQ(&dataSet.FieldByName(QStringLiteral("nombre")), name);
    EXPECT_EQ(&name->DataSet(), &dataSet);
    name->setTag(7);
    EXPECT_EQ(name->Tag(), 7);
}

// A write first makes the new value readable, then runs OnValidate, then OnChange. For 12 both
// handlers log. For -1 the validator sees -1 and throws, so the field goes back to 12 and no
// change is reported.
TEST_F(FieldTest, ValidateSeesTheNewValueAndMayRefuseIt) {
    QStringList log;
    code->OnValidate = [&](Field& field) {
        log << QStringLiteral("validate ") + field.AsString();
        if (field.AsFloat() < 0) {
            throw EDatabaseError(QStringLiteral("Identificación negativa"));
        }
    };
    code->OnChange = [&](Field& field) { log << QStringLiteral("change ") + field.AsString(); };
    code->setAsFloat(12);
    EXPECT_THROW(code->setAsFloat(-1), EDatabaseError);
    EXPECT_EQ(code->AsFloat(), 12.0);
    EXPECT_EQ(log, QStringList({"validate 12", "change 12", "validate -1"}));
}

TEST_F(FieldTest, ReadOnlyFieldsRefuseWrites) {
    name->setReadOnly(true);
    try {
        name->setAsString(QStringLiteral("x"));
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& error) {
        // The message names the field by its display label, "Nombre", and not by its name,
        // "NOMBRE".
        EXPECT_EQ(error.message(), QStringLiteral("Field 'Nombre' cannot be modified"));
    }
    EXPECT_TRUE(name->IsNull());
}

// Moving a field shifts the indexes of the others, so a position has to be asked for again after a
// move. Here COD_EMPL goes from 0 to 1, and a value written through the field must be found at
// column 1.
TEST_F(FieldTest, CanBeMovedInTheFieldList) {
    name->setIndex(0);
    EXPECT_EQ(&dataSet.Fields()[0], name);
    EXPECT_EQ(code->Index(), 1);
    code->setAsFloat(5);
    EXPECT_EQ(dataSet.rowValue(0, code->Index()), Variant(5.0)) << "values follow the field";
    // The name also clashes with NOMBRE, but the open dataset is reported first. The clash shows
    // only once the dataset is closed.
    try {
        dataSet.addField(QStringLiteral("Nombre"), FieldType::String);
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("QryNmRuvel: Cannot perform this operation on an open dataset"));
    }
    dataSet.Close();
    try {
        // Names that differ only in case count as duplicates.
        dataSet.addField(QStringLiteral("Nombre"), FieldType::String);
        ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("QryNmRuvel: Duplicate field name 'Nombre'"));
    }
}

} // namespace
} // namespace cnm
