/*
 * Finds a value's field type through the variant type table.
 */
#include "platform/FieldType.h"

#include "platform/Variant.h"

namespace cnm {

FieldType fieldTypeOf(const Variant& value) {
    return findVariantType(value.type())->fieldType;
}

} // namespace cnm
