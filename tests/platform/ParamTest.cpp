/*
 * Checks how SQL text becomes a list of named parameters and how a parameter keeps its value, data
 * type and direction. ParseSQL yields only the names; setFromSQL builds parameters from them and
 * carries over what parameters of the same name held. Values are then set by name or copied from
 * another list. Names match regardless of case in parsing, lookup and copying.
 */
#include "platform/Param.h"

#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

struct ParseCase {
    const char* sql;
    QStringList names;
};

TEST(ParamsParseSQL, FindsNamedParametersOutsideLiteralsAndComments) {
    // A repeated name is listed once, in its first spelling: :P, :p and :P give just "P". A colon
    // starts a parameter only when a name follows directly, so "::text", ":=" and ": Z" are
    // skipped. A doubled quote keeps the literal open, and an unterminated literal or comment
    // swallows the rest of the text. Without the backslash rule, the E'' literal would close early
    // and X would be found.
    const ParseCase cases[] = {
        {"SELECT * FROM T WHERE A = :PA AND B = :pb", {"PA", "pb"}},
        {"WHERE A = ':NO' AND B = :SI", {"SI"}},
        {"WHERE A = 'It''s :NOT' AND B = :YES", {"YES"}},
        {"WHERE \"COL:X\" = :P1", {"P1"}},
        {"-- :COMENTARIO\nWHERE A = :A /* :B */ AND C = :C", {"A", "C"}},
        {"SELECT y::text FROM t WHERE z = :Z::integer", {"Z"}},
        {"WHERE A = :P AND B = :p AND C = :Q AND D = :P", {"P", "Q"}},
        {"WHERE T = '10:30' AND X := 1 AND Y = : Z", {}},
        {"WHERE A=:A1,:B_2)", {"A1", "B_2"}},
        {" WHERE COD_EMPR = :PSM_COD_EMPR\r\n   AND ANO_EJER = :PSM_ANO_EJER\r\nAND SEC_LIQU = "
         ":PSM_SEC_LIQU",
         {"PSM_COD_EMPR", "PSM_ANO_EJER", "PSM_SEC_LIQU"}},
        {"WHERE A = :AÑO", {"AÑO"}},
        // PostgreSQL's E'' literal escapes its quote with a backslash.
        {"WHERE A = E'\\' :X' AND B = :B", {"B"}},
        {"WHERE A = :A$1", {"A$1"}},
        // SQLite's bracketed and backquoted names.
        {"SELECT [A:B], `C:D` FROM T WHERE E = :E", {"E"}},
        {"SELECT 'unterminated :X", {}},
        {"SELECT /* unterminated :X", {}},
        {"", {}},
    };
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.sql);
        // The table text is UTF-8, so it has to be decoded as such for a name like AÑO to stay
        // whole.
        EXPECT_EQ(Params::ParseSQL(QString::fromUtf8(test.sql)), test.names);
    }
}

TEST(ParamsParseSQL, ReparsingKeepsValuesOfTheSameNames) {
    Params params;
    params.setFromSQL(QStringLiteral("WHERE A = :A AND B = :B"));
    params.ParamByName(QStringLiteral("A")).setAsInteger(5);
    params.ParamByName(QStringLiteral("B")).setAsString(QStringLiteral("x"));
    params.ParamByName(QStringLiteral("B")).setParamType(ParamType::InputOutput);

    // The new text decides order and spelling: C comes first, and "b" takes over the value, type
    // and direction that "B" held. A no longer occurs and is dropped.
    params.setFromSQL(QStringLiteral("WHERE C = :C AND b = :b"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params[0].Name(), QStringLiteral("C"));
    EXPECT_TRUE(params[0].IsNull());
    EXPECT_EQ(params[0].DataType(), FieldType::Unknown);
    EXPECT_EQ(params[0].ParamType(), ParamType::Input);
    EXPECT_EQ(params[1].Name(), QStringLiteral("b"));
    EXPECT_EQ(params[1].AsString(), QStringLiteral("x"));
    EXPECT_EQ(params[1].DataType(), FieldType::String);
    EXPECT_EQ(params[1].ParamType(), ParamType::InputOutput);
    EXPECT_EQ(params.FindParam(QStringLiteral("A")), nullptr);
}

struct TypedSetterCase {
    const char* name;
    // std::function rather than a function pointer, because some of the lambdas capture the day.
    std::function<void(Param&)> set;
    FieldType type;
    Variant value;
};

// setAsDate and setAsDateTime store the same value and differ only in the data type. On an untyped
// parameter setValue derives the type from the value; text then becomes WideString, whereas
// setAsString gives String.
TEST(Param, TypedSettersAlsoSetTheDataType) {
    const DateTime day = DateTime::fromDate(QDate(2024, 12, 31));
    const TypedSetterCase cases[] = {
        {"small", [](Param& p) { p.setAsSmallInt(7); }, FieldType::Smallint,
         Variant::fromSmallint(7)},
        {"integer", [](Param& p) { p.setAsInteger(70000); }, FieldType::Integer, Variant(70000)},
        {"float", [](Param& p) { p.setAsFloat(1.5); }, FieldType::Float, Variant(1.5)},
        {"string", [](Param& p) { p.setAsString(QStringLiteral("N")); }, FieldType::String,
         Variant("N")},
        {"date", [day](Param& p) { p.setAsDate(day); }, FieldType::Date, Variant(day)},
        {"date-time", [day](Param& p) { p.setAsDateTime(day); }, FieldType::DateTime, Variant(day)},
        {"boolean", [](Param& p) { p.setAsBoolean(true); }, FieldType::Boolean, Variant(true)},
        {"value of an untyped parameter", [](Param& p) { p.setValue(Variant(5)); },
         FieldType::Integer, Variant(5)},
        {"text value", [](Param& p) { p.setValue(Variant("a")); }, FieldType::WideString,
         Variant("a")},
        {"date value", [day](Param& p) { p.setValue(Variant(day)); }, FieldType::DateTime,
         Variant(day)},
    };
    for (const TypedSetterCase& test : cases) {
        SCOPED_TRACE(test.name);
        // A new parameter for each row, since setValue derives a type only while none is set.
        Param param(QStringLiteral("P"));
        test.set(param);
        EXPECT_EQ(param.DataType(), test.type);
        EXPECT_EQ(param.Value().type(), test.value.type());
        EXPECT_TRUE(param.Value() == test.value);
    }

    Param typed(QStringLiteral("P"), FieldType::Float);
    typed.setValue(Variant(3));
    EXPECT_EQ(typed.DataType(), FieldType::Float) << "a set type stays";
    // setAsString gives an untyped parameter the type String but leaves an existing WideString
    // alone.
    Param wide(QStringLiteral("P"), FieldType::WideString);
    wide.setAsString(QStringLiteral("x"));
    EXPECT_EQ(wide.DataType(), FieldType::WideString);
}

// Reading a null parameter does not fail: each accessor returns the empty or zero value of its
// type.
TEST(Param, StartsAsANullInputAndConvertsOnRead) {
    Param param(QStringLiteral("PSM_COD_EMPR"));
    EXPECT_EQ(param.ParamType(), ParamType::Input);
    EXPECT_EQ(param.DataType(), FieldType::Unknown);
    EXPECT_TRUE(param.Value().isNull());
    EXPECT_EQ(param.AsString(), QString());
    EXPECT_EQ(param.AsInteger(), 0);
    EXPECT_EQ(param.AsFloat(), 0.0);
    EXPECT_FALSE(param.AsBoolean());
    EXPECT_EQ(param.AsDateTime(), DateTime());

    param.setAsString(QStringLiteral("12"));
    EXPECT_EQ(param.AsInteger(), 12);
    EXPECT_EQ(param.AsSmallInt(), 12);
    // Clear removes the value but keeps the data type, so the parameter is a null String and not
    // Unknown.
    param.Clear();
    EXPECT_TRUE(param.IsNull());
    EXPECT_EQ(param.DataType(), FieldType::String);
}

TEST(Params, FindsByNameAndCopiesValuesByName) {
    Params params;
    // This reference is kept while another parameter is added and is later compared by address, so
    // a growing list must not move its parameters.
    Param& company =
        params.CreateParam(FieldType::Smallint, QStringLiteral("PSM_COD_EMPR"), ParamType::Input);
    params.CreateParam(FieldType::Unknown, QStringLiteral("P_OUT"), ParamType::Output);
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(&params.ParamByName(QStringLiteral("psm_cod_empr")), &company);
    EXPECT_EQ(params[1].ParamType(), ParamType::Output);
    EXPECT_EQ(params.FindParam(QStringLiteral("NOPE")), nullptr);
    try {
        params.ParamByName(QStringLiteral("NOPE"));
        ADD_FAILURE() << "found";
    } catch (const EDatabaseError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Parameter 'NOPE' not found"));
    }
    // Two parameters exist, so 2 is the first index out of range; it has to raise rather than read
    // past the end.
    EXPECT_THROW(params[2], EDatabaseError);

    Params source;
    source.CreateParam(FieldType::Unknown, QStringLiteral("psm_cod_empr"), ParamType::Input)
        .setAsInteger(3);
    source.CreateParam(FieldType::Unknown, QStringLiteral("OTHER"), ParamType::Input)
        .setAsInteger(4);
    // Copied before AssignValues, so that the null check below can show that the copy does not
    // share parameters with the original.
    Params copy = params;
    // The lower-case source name matches PSM_COD_EMPR. The data type comes along with the value,
    // turning Smallint into Integer, while OTHER has no counterpart and is not added.
    params.AssignValues(source);
    EXPECT_EQ(company.AsInteger(), 3);
    EXPECT_EQ(company.DataType(), FieldType::Integer);
    EXPECT_EQ(params.FindParam(QStringLiteral("OTHER")), nullptr);
    EXPECT_TRUE(copy[0].IsNull()) << "a copy has parameters of its own";

    params.Clear();
    EXPECT_EQ(params.Count(), 0);
}

} // namespace
} // namespace cnm
