/*
 * Builds one shared table of sample Variants for tests, grouped by type code, and finds a group by
 * its code. Each group takes its code from a value it has just built, so the table never states a
 * code separately.
 */
#include "tests/support/VariantSamples.h"

#include <gtest/gtest.h>
#include <limits>

namespace cnm::test {
namespace {

// The bounds of the C++ type the factory takes are the range Variant gives the code.
template <class T, class Make> VariantSample integerBounds(Make make) {
    // For an integer T, min() is the lowest value, so qint8 gives -128 and 127; for a floating
    // type it would be the smallest positive normal number.
    const Variant low = make(std::numeric_limits<T>::min());
    return {low.type(), {low, make(std::numeric_limits<T>::max())}};
}

VariantSample one(const Variant& value) {
    return {value.type(), {value}};
}

} // namespace

const QList<VariantSample>& variantSamples() {
    // Built on the first call and kept until exit, so the returned reference stays valid. The byte
    // array passes its length, 3, because its leading zero byte would otherwise end it.
    static const QList<VariantSample> samples{
        one(Variant()),
        one(Variant::null()),
        integerBounds<qint16>(Variant::fromSmallint),
        integerBounds<qint32>([](qint32 value) { return Variant(value); }),
        one(Variant::fromSingle(0.1f)),
        one(Variant(0.1)),
        one(Variant(Currency{-12345})),
        one(Variant(DateTime::fromDateTime({2024, 2, 29}, {13, 45, 30}))),
        one(Variant::fromString(QStringLiteral("ole ñ"), varOleStr)),
        one(Variant(true)),
        integerBounds<qint8>(Variant::fromShortInt),
        integerBounds<quint8>(Variant::fromByte),
        integerBounds<quint16>(Variant::fromWord),
        integerBounds<quint32>(Variant::fromLongWord),
        integerBounds<qint64>([](qint64 value) { return Variant(value); }),
        integerBounds<quint64>(Variant::fromUInt64),
        one(Variant::fromString(QStringLiteral("arg ñ"), varStrArg)),
        one(Variant::fromString(QStringLiteral("uarg ñ"), varUStrArg)),
        one(Variant::fromString(QStringLiteral("ansi ñ"), varString)),
        one(Variant(QStringLiteral("unicode ñ €"))),
        one(Variant(QByteArray("\x00\x01\xff", 3))),
        one(VarArrayOf({Variant(1), Variant(QStringLiteral("a"))})),
    };
    return samples;
}

QList<Variant> samplesOf(quint16 code) {
    for (const VariantSample& sample : variantSamples())
        if (sample.code == code)
            return sample.values;
    // Unlike FAIL(), this is allowed in a function that returns a value; the test runs on, and a
    // loop over the empty list does nothing.
    ADD_FAILURE() << "no sample of type " << Variant::typeName(code).toStdString();
    return {};
}

} // namespace cnm::test
