// Amounts in Spanish words, as cheques and statements write them.
#include "reports/ReportError.h"
#include "reports/ReportExpression.h"

#include <array>
#include <cmath>

namespace cnm {

namespace {

constexpr qint64 largestWhole = 999'999'999'999;

// 0..29 have words of their own. "UNO" shortens to "UN" before a noun (MIL, MILLONES).
QString belowThirty(int n, bool beforeNoun) {
    static const std::array<const char16_t*, 30> words = {
        u"CERO",        u"UNO",        u"DOS",         u"TRES",       u"CUATRO",
        u"CINCO",       u"SEIS",       u"SIETE",       u"OCHO",       u"NUEVE",
        u"DIEZ",        u"ONCE",       u"DOCE",        u"TRECE",      u"CATORCE",
        u"QUINCE",      u"DIECISÉIS",  u"DIECISIETE",  u"DIECIOCHO",  u"DIECINUEVE",
        u"VEINTE",      u"VEINTIUNO",  u"VEINTIDÓS",   u"VEINTITRÉS", u"VEINTICUATRO",
        u"VEINTICINCO", u"VEINTISÉIS", u"VEINTISIETE", u"VEINTIOCHO", u"VEINTINUEVE"};
    if (beforeNoun && n == 1)
        return QStringLiteral("UN");
    if (beforeNoun && n == 21)
        return QStringLiteral("VEINTIÚN");
    return QString::fromUtf16(words[n]);
}

QString belowHundred(int n, bool beforeNoun) {
    static const std::array<const char16_t*, 10> tens = {
        u"",          u"",        u"",        u"TREINTA", u"CUARENTA",
        u"CINCUENTA", u"SESENTA", u"SETENTA", u"OCHENTA", u"NOVENTA"};
    if (n < 30)
        return belowThirty(n, beforeNoun);
    QString words = QString::fromUtf16(tens[n / 10]);
    if (n % 10 != 0)
        words += QStringLiteral(" Y ") + belowThirty(n % 10, beforeNoun);
    return words;
}

// 1..999.
QString belowThousand(int n, bool beforeNoun) {
    static const std::array<const char16_t*, 10> hundreds = {
        u"",           u"CIENTO",      u"DOSCIENTOS",  u"TRESCIENTOS", u"CUATROCIENTOS",
        u"QUINIENTOS", u"SEISCIENTOS", u"SETECIENTOS", u"OCHOCIENTOS", u"NOVECIENTOS"};
    if (n == 100)
        return QStringLiteral("CIEN");
    QStringList words;
    if (n >= 100)
        words << QString::fromUtf16(hundreds[n / 100]);
    if (n % 100 != 0)
        words << belowHundred(n % 100, beforeNoun);
    return words.join(u' ');
}

// 1..999,999: "MIL", not "UN MIL".
QString belowMillion(int n, bool beforeNoun) {
    QStringList words;
    const int thousands = n / 1000;
    if (thousands == 1)
        words << QStringLiteral("MIL");
    else if (thousands > 1)
        words << belowThousand(thousands, true) + QStringLiteral(" MIL");
    if (n % 1000 != 0)
        words << belowThousand(n % 1000, beforeNoun);
    return words.join(u' ');
}

QString wholeInWords(qint64 n) {
    if (n == 0)
        return belowThirty(0, false);
    QStringList words;
    const int millions = int(n / 1'000'000);
    if (millions == 1)
        words << QStringLiteral("UN MILLÓN");
    else if (millions > 1)
        words << belowMillion(millions, true) + QStringLiteral(" MILLONES");
    if (n % 1'000'000 != 0)
        words << belowMillion(int(n % 1'000'000), false);
    return words.join(u' ');
}

// The magnitude's whole part and cents, rounded half away from zero on its decimal text of
// fifteen significant digits, so that 1.005 gives 1 and 1 cent as it reads, not as it is stored.
std::pair<qint64, int> wholeAndCents(double magnitude) {
    const int wholeDigits = magnitude < 1 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    const QString text = QString::number(magnitude, 'f', std::max(3, 15 - wholeDigits));
    const qsizetype point = text.indexOf(u'.');
    qint64 whole = text.first(point).toLongLong();
    int cents = text.sliced(point + 1, 2).toInt();
    if (text[point + 3] >= u'5' && ++cents == 100) {
        cents = 0;
        ++whole;
    }
    return {whole, cents};
}

} // namespace

QString ValorEscrito(double amount) {
    const double magnitude = std::abs(amount);
    if (!std::isfinite(amount) || magnitude >= double(largestWhole + 1))
        throw EReportError(QStringLiteral("valor no válido para ValorEscrito"));
    const auto [whole, cents] = wholeAndCents(magnitude);
    if (whole > largestWhole)
        throw EReportError(QStringLiteral("valor no válido para ValorEscrito"));
    const QString sign =
        amount < 0 && (whole != 0 || cents != 0) ? QStringLiteral("MENOS ") : QString();
    return sign + wholeInWords(whole) +
           QStringLiteral(" CON %1/100").arg(cents, 2, 10, QLatin1Char('0'));
}

} // namespace cnm
