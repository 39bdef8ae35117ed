#pragma once

#include "platform/Variant.h"

#include <QList>
#include <QString>
#include <memory>

namespace cnm {

class ReportData;

// What an expression may ask while a report runs, besides the data sets and variables of its
// ReportData.
struct ReportState {
    int page = 1;       // [Page#]
    int totalPages = 0; // [TotalPages#]; 0 while pages are being counted
    int line = 0;       // [Line#]: the row number of the master band being printed, from 1
};

// One expression: field references (QryNmRuvel."COD_EMPL" or <QryNmRuvel."COD_EMPL">),
// numbers, 'texts' ('' for a quote), + - * / with parentheses, comparisons = <> < > <= >=,
// function calls (FormatFloat, FloatToStr, FormatDateTime, DateToStr, IntToStr, Trim,
// UpperCase, Copy, ValorEscrito, IIF), the built-in variables Page#, TotalPages#, Line#, Date,
// Time, and any other name (bare or in angle brackets, <gStFecha>), which is asked of
// ReportData::OnGetValue. Parsing checks the syntax, the functions and their argument counts;
// evaluating checks the fields and the variables. Names, functions and data sets are matched
// without regard to case.
//
// Values: numbers are doubles; + joins when either side is a text; a date plus or minus days is
// a date; comparisons give Booleans; IIF takes a Boolean and evaluates only the branch chosen.
// A Null (or Empty) operand or argument gives Null.
class ReportExpression {
public:
    // Raises EReportError "<owner>: <reason> en [<text>]".
    static ReportExpression parse(const QString& text, const QString& owner);

    ReportExpression(ReportExpression&&) noexcept;
    ReportExpression& operator=(ReportExpression&&) noexcept;
    ~ReportExpression();

    // Raises EReportError naming the owner and the expression for an unknown data set, field
    // or variable, or a value a function cannot take.
    Variant evaluate(const ReportData& data, const ReportState& state) const;

    const QString& text() const;
    bool usesTotalPages() const;

    struct Node; // defined with the evaluator

private:
    ReportExpression();
    QString text_;
    QString owner_;
    std::unique_ptr<Node> root_;
    bool usesTotalPages_ = false;
};

// A memo's text: literal parts and [expression] parts. Expanding formats each expression's
// value with the memo's display format when it has one (numbers with FormatFloat, dates with
// FormatDateTime), else as the suite shows values (a Null is an empty text, never "0").
class ReportMemoText {
public:
    static ReportMemoText parse(const QString& text, const QString& owner);

    QString expand(const ReportData& data, const ReportState& state,
                   const QString& displayFormat = {}) const;
    // True when the text uses [TotalPages#], so that its page must wait for the count.
    bool usesTotalPages() const;

private:
    struct Part {
        QString literal;
        std::shared_ptr<const ReportExpression> expression; // null for a literal
    };
    QList<Part> parts_;
};

// A value formatted as a memo shows it: a Null or Empty value is "", a number with the pattern
// when one is given (else FloatToStr), a date-time with the pattern (else DateToStr /
// DateTimeToStr), anything else as its text.
QString formatReportValue(const Variant& value, const QString& displayFormat);

// An amount written in Spanish words, as cheques and statements write it:
// 1234.5 -> "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100".
QString ValorEscrito(double amount);

} // namespace cnm
