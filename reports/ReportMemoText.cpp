// Memo texts: literal parts and [expression] parts, and how a value shows in a memo.
#include "platform/FormatSettings.h"
#include "reports/ReportError.h"
#include "reports/ReportExpression.h"

namespace cnm {

namespace {

// The "]" that closes the expression opened just before `from`; brackets inside 'texts' and
// "field names" do not count. -1 when there is none.
qsizetype closingBracket(const QString& text, qsizetype from) {
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u']') {
            return i;
        }
    }
    return -1;
}

} // namespace

ReportMemoText ReportMemoText::parse(const QString& text, const QString& owner) {
    ReportMemoText memo;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = text.indexOf(u'[', from);
        if (open < 0) {
            memo.parts_.append({text.sliced(from), nullptr});
            break;
        }
        if (open > from)
            memo.parts_.append({text.sliced(from, open - from), nullptr});
        const qsizetype close = closingBracket(text, open + 1);
        if (close < 0) {
            throw EReportError(QStringLiteral("%1: error de sintaxis en la posición %2 en [%3]")
                                   .arg(owner)
                                   .arg(open + 1)
                                   .arg(text));
        }
        memo.parts_.append(
            {QString(), std::make_shared<const ReportExpression>(ReportExpression::parse(
                            text.sliced(open + 1, close - open - 1), owner))});
        from = close + 1;
    }
    return memo;
}

QString ReportMemoText::expand(const ReportData& data, const ReportState& state,
                               const QString& displayFormat) const {
    if (parts_.size() == 1 && !parts_.front().expression)
        return parts_.front().literal;
    QString text;
    for (const Part& part : parts_) {
        if (part.expression)
            text += formatReportValue(part.expression->evaluate(data, state), displayFormat);
        else
            text += part.literal;
    }
    return text;
}

bool ReportMemoText::usesTotalPages() const {
    for (const Part& part : parts_) {
        if (part.expression && part.expression->usesTotalPages())
            return true;
    }
    return false;
}

QString formatReportValue(const Variant& value, const QString& displayFormat) {
    if (value.isEmptyOrNull() || value.isArray())
        return {};
    if (value.type() == varBoolean)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.type() == varDate) {
        const DateTime moment = value.toDateTime();
        if (!displayFormat.isEmpty())
            return FormatDateTime(displayFormat, moment);
        if (!moment.hasTime())
            return DateToStr(moment);
        // A time of day alone ([Time]) has no date to show.
        return moment.days() >= 0 && moment.days() < 1 ? TimeToStr(moment) : DateTimeToStr(moment);
    }
    if (value.isNumeric()) {
        const double number = value.toDouble();
        return displayFormat.isEmpty() ? FloatToStr(number) : FormatFloat(displayFormat, number);
    }
    return value.toString();
}

} // namespace cnm
