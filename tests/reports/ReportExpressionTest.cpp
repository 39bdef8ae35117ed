// Report expressions and memo texts over real in-memory datasets.
#include "reports/ReportExpression.h"

#include "platform/ClientDataSet.h"
#include "platform/FormatSettings.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"

#include <QTime>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Two employees of the settlement table; the second has no amounts.
class ReportExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ruvel.FieldDefs().Add(QStringLiteral("COD_EMPL"), FieldType::Float);
        ruvel.FieldDefs().Add(QStringLiteral("ANO_PROC"), FieldType::Smallint);
        ruvel.FieldDefs().Add(QStringLiteral("DtfRelEmpl"), FieldType::String, 60);
        ruvel.FieldDefs().Add(QStringLiteral("PTU_DIAS"), FieldType::Float);
        ruvel.FieldDefs().Add(QStringLiteral("FEC_PAGO"), FieldType::DateTime);
        ruvel.CreateDataSet();
        appendRow(1234, QStringLiteral("  Pérez Núñez, Ana  "), 1520.5,
                  DateTime::fromDateTime({2024, 4, 30}, {10, 15}));
        ruvel.Append();
        ruvel.FieldByName(QStringLiteral("COD_EMPL")).setAsFloat(99);
        ruvel.Post();
        ruvel.First();
        data.addDataSet(QStringLiteral("QryNmRuvel"), ruvel);
        data.OnGetValue = [](const QString& name) -> std::optional<Variant> {
            if (name == QStringLiteral("gStFecha"))
                return Variant(QStringLiteral("30 de abril de 2024"));
            if (name == QStringLiteral("gStNomCargo"))
                return Variant::null();
            return std::nullopt;
        };
    }

    void TearDown() override { formatSettings() = savedSettings; }

    void appendRow(double employee, const QString& relation, double share, DateTime paid) {
        ruvel.Append();
        ruvel.FieldByName(QStringLiteral("COD_EMPL")).setAsFloat(employee);
        ruvel.FieldByName(QStringLiteral("ANO_PROC")).setAsInteger(2023);
        ruvel.FieldByName(QStringLiteral("DtfRelEmpl")).setAsString(relation);
        ruvel.FieldByName(QStringLiteral("PTU_DIAS")).setAsFloat(share);
        ruvel.FieldByName(QStringLiteral("FEC_PAGO")).setAsDateTime(paid);
        ruvel.Post();
    }

    Variant evaluate(const QString& text) const {
        return ReportExpression::parse(text, QStringLiteral("Memo1")).evaluate(data, state);
    }

    QString expand(const QString& text, const QString& displayFormat = {}) const {
        return ReportMemoText::parse(text, QStringLiteral("Memo1"))
            .expand(data, state, displayFormat);
    }

    // The message of the error that parsing or evaluating the expression raises.
    QString errorOf(const QString& text) const {
        try {
            evaluate(text);
        } catch (const EReportError& error) {
            return error.message();
        }
        return QStringLiteral("(no error)");
    }

    const FormatSettings savedSettings = formatSettings();
    ClientDataSet ruvel;
    ReportData data;
    ReportState state{3, 7, 12};
};

TEST_F(ReportExpressionTest, MemoTextsShowTheCurrentRow) {
    const struct {
        const char* memo;
        const char* shown;
    } cases[] = {
        {"Trabajador: [QryNmRuvel.\"DtfRelEmpl\"]", "Trabajador:   Pérez Núñez, Ana  "},
        {"[Trim(<qrynmruvel.\"dtfrelempl\">)]", "Pérez Núñez, Ana"},
        {"[FloatToStr(<QryNmRuvel.\"COD_EMPL\">)] - [QryNmRuvel.\"ANO_PROC\"]", "1234 - 2023"},
        {"[FormatFloat('#,##0.00', QryNmRuvel.\"PTU_DIAS\" * 2)]", "3,041.00"},
        {"[(0.50 * 3000) / 300 * 25]", "125"},
        {"[2 + 3 * 4 - -1] [(2 + 3) * 4]", "15 20"},
        {"['Año ' + QryNmRuvel.\"ANO_PROC\"]", "Año 2023"},
        {"[QryNmRuvel.\"PTU_DIAS\" + ' %']", "1520.5 %"},
        {"['It''s [here]' + \"]\"]x", "(syntax)"}, // a field name needs its data set
        {"['It''s [here]']", "It's [here]"},
        {"[UpperCase(Copy(QryNmRuvel.\"DtfRelEmpl\", 3, 5))]", "PÉREZ"},
        {"[Copy('abc', 0, 2)][Copy('abc', 3, 99)][Copy('abc', 4, 1)][Copy('abc', 2, -1)]", "abc"},
        {"[IntToStr(QryNmRuvel.\"COD_EMPL\" + 1)]", "1235"},
        {"[DateToStr(QryNmRuvel.\"FEC_PAGO\")]", "30/04/2024"},
        {"[FormatDateTime('dd/mm/yyyy hh:nn', QryNmRuvel.\"FEC_PAGO\")]", "30/04/2024 10:15"},
        {"[QryNmRuvel.\"FEC_PAGO\" + 1]", "01/05/2024 10:15:00"},
        {"[QryNmRuvel.\"FEC_PAGO\" - QryNmRuvel.\"FEC_PAGO\"]", "0"},
        {"[IIF(QryNmRuvel.\"PTU_DIAS\" >= 1000, 'alto', 'bajo')]", "alto"},
        {"[IIF(1 = 2, 1 / 0, 'solo la rama elegida')]", "solo la rama elegida"},
        {"[1 < 2] [2 <= 1] ['a' <> 'b'] ['b' > 'a'] [3 >= 3] [(1 = 1) = (2 = 2)]",
         "True False True True True True"},
        {"[ValorEscrito(1234.5)]", "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100"},
        {"[gStFecha], [<gStFecha>]", "30 de abril de 2024, 30 de abril de 2024"},
        {"Página [Page#] de [TotalPages#], línea [Line#]", "Página 3 de 7, línea 12"},
        {"[page#]/[TOTALPAGES#]", "3/7"},
        {"sin expresiones", "sin expresiones"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QString shown;
        try {
            shown = expand(QString::fromUtf8(c.memo));
        } catch (const EReportError& error) {
            shown = error.message().contains(QStringLiteral("sintaxis"))
                        ? QStringLiteral("(syntax)")
                        : error.message();
        }
        EXPECT_EQ(shown.toStdString(), c.shown) << c.memo;
    }
}

// A record with null amounts prints blank cells: every operation on a Null gives Null.
TEST_F(ReportExpressionTest, NullsPrintAsEmptyTexts) {
    ruvel.Next();
    for (const char* memo : {
             "[QryNmRuvel.\"PTU_DIAS\"]",
             "[QryNmRuvel.\"PTU_DIAS\" * 0.5 + 1]",
             "[-QryNmRuvel.\"PTU_DIAS\"]",
             "['S/ ' + QryNmRuvel.\"PTU_DIAS\"]",
             "[FormatFloat('#,##0.00', QryNmRuvel.\"PTU_DIAS\")]",
             "[FloatToStr(QryNmRuvel.\"PTU_DIAS\")][DateToStr(QryNmRuvel.\"FEC_PAGO\")]",
             "[ValorEscrito(QryNmRuvel.\"PTU_DIAS\")][Trim(QryNmRuvel.\"DtfRelEmpl\")]",
             "[QryNmRuvel.\"PTU_DIAS\" = 0][IIF(QryNmRuvel.\"PTU_DIAS\" > 0, 'a', 'b')]",
             "[gStNomCargo]",
         }) {
        EXPECT_EQ(expand(QString::fromUtf8(memo), QStringLiteral("#,##0.00")).toStdString(), "")
            << memo;
    }
    // The data set's moves are seen by an expression parsed once.
    const ReportExpression code =
        ReportExpression::parse(QStringLiteral("QryNmRuvel.\"COD_EMPL\""), QStringLiteral("M"));
    EXPECT_EQ(code.evaluate(data, state).toDouble(), 99);
    ruvel.First();
    EXPECT_EQ(code.evaluate(data, state).toDouble(), 1234);
}

TEST_F(ReportExpressionTest, ErrorsNameTheObjectAndTheExpression) {
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {
        {"QryNmRuvel.\"XYZ\"",
         "Memo1: campo desconocido QryNmRuvel.\"XYZ\" en [QryNmRuvel.\"XYZ\"]"},
        {"<QryOtro.\"COD_EMPL\">",
         "Memo1: conjunto de datos desconocido QryOtro en [<QryOtro.\"COD_EMPL\">]"},
        {"gStOtra + 1", "Memo1: variable desconocida gStOtra en [gStOtra + 1]"},
        {"Sumar(1, 2)", "Memo1: función desconocida Sumar en [Sumar(1, 2)]"},
        {"1 +", "Memo1: error de sintaxis en la posición 4 en [1 +]"},
        {"(1 + 2", "Memo1: error de sintaxis en la posición 7 en [(1 + 2]"},
        {"1 2", "Memo1: error de sintaxis en la posición 3 en [1 2]"},
        {"'abierto", "Memo1: error de sintaxis en la posición 1 en ['abierto]"},
        {"QryNmRuvel.COD_EMPL",
         "Memo1: error de sintaxis en la posición 12 en [QryNmRuvel.COD_EMPL]"},
        {"<gStFecha", "Memo1: error de sintaxis en la posición 10 en [<gStFecha]"},
        {"1 = 1 = 1", "Memo1: error de sintaxis en la posición 7 en [1 = 1 = 1]"},
        {"", "Memo1: error de sintaxis en la posición 1 en []"},
        {"FloatToStr()", "Memo1: error de sintaxis en la posición 12 en [FloatToStr()]"},
        {"Copy('a', 1)", "Memo1: error de sintaxis en la posición 12 en [Copy('a', 1)]"},
        {"FloatToStr(1, 2)", "Memo1: error de sintaxis en la posición 13 en [FloatToStr(1, 2)]"},
        {"'a' - 1", "Memo1: valor no válido para - en ['a' - 1]"},
        {"2 * 'a'", "Memo1: valor no válido para * en [2 * 'a']"},
        {"1 / (2 - 2)", "Memo1: valor no válido para / en [1 / (2 - 2)]"},
        {"'1' < 2", "Memo1: valor no válido para < en ['1' < 2]"},
        {"IIF(1, 2, 3)", "Memo1: valor no válido para IIF en [IIF(1, 2, 3)]"},
        {"FormatFloat(0, 1)", "Memo1: valor no válido para FormatFloat en [FormatFloat(0, 1)]"},
        {"FloatToStr('1')", "Memo1: valor no válido para FloatToStr en [FloatToStr('1')]"},
        {"ValorEscrito(1E)", "Memo1: error de sintaxis en la posición 15 en [ValorEscrito(1E)]"},
        {"ValorEscrito(1000000000000)",
         "Memo1: valor no válido para ValorEscrito en [ValorEscrito(1000000000000)]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.expression)).toStdString(), c.message)
            << c.expression;

    data.OnGetValue = nullptr;
    EXPECT_EQ(errorOf(QStringLiteral("gStFecha")),
              QStringLiteral("Memo1: variable desconocida gStFecha en [gStFecha]"));
}

// A template may come from any user: however deep, an expression is refused before it can
// exhaust the stack of the renderer.
TEST_F(ReportExpressionTest, DeepExpressionsAreRefused) {
    const auto nested = [](int depth) {
        return QString(depth, u'(') + u'1' + QString(depth, u')');
    };
    EXPECT_EQ(evaluate(nested(100)).toDouble(), 1);
    EXPECT_EQ(evaluate(QStringLiteral("1") + QStringLiteral(" + 1").repeated(150)).toDouble(), 151);
    for (const QString& deep : {nested(100'000), QStringLiteral("-").repeated(100'000) + u'1',
                                QStringLiteral("1") + QStringLiteral("+1").repeated(100'000),
                                QStringLiteral("Trim(").repeated(100'000)}) {
        EXPECT_TRUE(
            errorOf(deep).startsWith(QStringLiteral("Memo1: error de sintaxis en la posición ")))
            << deep.left(20).toStdString();
    }
}

TEST_F(ReportExpressionTest, MemoTextsApplyTheirDisplayFormat) {
    EXPECT_EQ(expand(QStringLiteral("[QryNmRuvel.\"PTU_DIAS\"]"), QStringLiteral("#,##0.00")),
              QStringLiteral("1,520.50"));
    EXPECT_EQ(expand(QStringLiteral("[QryNmRuvel.\"FEC_PAGO\"]"), QStringLiteral("yyyy-mm-dd")),
              QStringLiteral("2024-04-30"));
    EXPECT_EQ(expand(QStringLiteral("[QryNmRuvel.\"DtfRelEmpl\"]"), QStringLiteral("#,##0.00")),
              QStringLiteral("  Pérez Núñez, Ana  "));

    // The module's separators and date format reach every conversion.
    formatSettings().decimalSeparator = u',';
    formatSettings().thousandSeparator = u'.';
    formatSettings().shortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(expand(QStringLiteral("[QryNmRuvel.\"PTU_DIAS\"] | [QryNmRuvel.\"FEC_PAGO\"]")),
              QStringLiteral("1520,5 | 2024/04/30 10:15:00"));
    EXPECT_EQ(expand(QStringLiteral("[FormatFloat('#,##0.00', 1234567.891)]")),
              QStringLiteral("1.234.567,89"));
}

TEST_F(ReportExpressionTest, UnclosedBracketIsASyntaxErrorOfTheMemo) {
    try {
        ReportMemoText::parse(QStringLiteral("Total: [Page# de [TotalPages#"),
                              QStringLiteral("Memo9"));
        FAIL();
    } catch (const EReportError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Memo9: error de sintaxis en la posición 8 en [Total: [Page# de "
                                 "[TotalPages#]"));
    }
    EXPECT_THROW(ReportMemoText::parse(QStringLiteral("a []"), QStringLiteral("M")), EReportError);
}

TEST_F(ReportExpressionTest, OnlyMemosWithTheTotalWaitForTheCount) {
    EXPECT_TRUE(
        ReportMemoText::parse(QStringLiteral("[Page#] / [TotalPages#]"), {}).usesTotalPages());
    EXPECT_TRUE(ReportMemoText::parse(QStringLiteral("[IIF(Page# = totalpages#, 'fin', '')]"), {})
                    .usesTotalPages());
    EXPECT_FALSE(
        ReportMemoText::parse(QStringLiteral("Página [Page#] 'TotalPages#'"), {}).usesTotalPages());
}

TEST_F(ReportExpressionTest, DateAndTimeAreNow) {
    const DateTime before = DateTime::now();
    const Variant date = evaluate(QStringLiteral("Date"));
    const Variant time = evaluate(QStringLiteral("Time"));
    ASSERT_EQ(date.type(), varDate);
    EXPECT_EQ(date.toDateTime().date(), QDate::currentDate());
    EXPECT_FALSE(date.toDateTime().hasTime());
    EXPECT_LT(time.toDateTime().days(), 1);
    EXPECT_GE(time.toDateTime().time(), before.time().addSecs(-1));
    EXPECT_EQ(expand(QStringLiteral("[Date]")), DateToStr(DateTime::today()));
}

TEST(FormatReportValueTest, ShowsEachKindOfValue) {
    const DateTime paid = DateTime::fromDate({2024, 4, 30});
    const struct {
        Variant value;
        const char* format;
        const char* shown;
    } cases[] = {
        {Variant(), "#,##0.00", ""},
        {Variant::null(), "", ""},
        {Variant(0.0), "", "0"},
        {Variant(1234.5), "", "1234.5"},
        {Variant(1234.5), "#,##0.00", "1,234.50"},
        {Variant(qint64(123456789012345)), "", "123456789012345"},
        {Variant(42), "000", "042"},
        {Variant(Currency::fromDouble(10.25)), "0.0", "10.3"},
        {Variant(paid), "", "30/04/2024"},
        {Variant(paid.addDays(0.5)), "", "30/04/2024 12:00:00"},
        {Variant(paid), "dd \"de\" yyyy", "30 de 2024"},
        {Variant(DateTime::fromTime({8, 30})), "", "08:30:00"},
        {Variant(true), "", "True"},
        {Variant(false), "#", "False"},
        {Variant(QStringLiteral("texto")), "#,##0.00", "texto"},
        {Variant(QByteArray("\x89PNG")), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatReportValue(c.value, QString::fromUtf8(c.format)).toStdString(), c.shown)
            << c.format;
    }
}

} // namespace
} // namespace cnm
