#pragma once

#include "platform/Variant.h"

#include <QList>

namespace cnm::test {

// Values of one type code, made by that code's own constructor or factory rather than through
// the type table: the lowest and the highest value of an integer code, one value otherwise.
struct VariantSample {
    quint16 code;
    QList<Variant> values;
};

// A sample of every code that holds values.
const QList<VariantSample>& variantSamples();
// The values of a code; a test failure (and none) when the samples lack it.
QList<Variant> samplesOf(quint16 code);

} // namespace cnm::test
