#pragma once

#include "contract/SoapEnvelope.h"
#include "platform/Variant.h"

#include <QStringView>
#include <QXmlStreamWriter>

namespace cnm::soap {

// The elements of a variant array as "anyType" items in `itemNamespace`, each typed with
// xsi:type so that the variant type survives (see BreltContract.h). A value that is not
// an array is written as an array of that one value. Expects the prefixes "xsd" and "xsi" and a
// prefix for `itemNamespace` declared by the envelope.
void writeAnyTypeItems(QXmlStreamWriter& xml, const Variant& array, QStringView itemNamespace);

// The variant array of the "anyType" children of `element`. Raises Exception for an item of
// an unknown type or a text that is not a value of its type.
Variant readAnyTypeItems(const SoapElement& element, QStringView itemNamespace);

} // namespace cnm::soap
