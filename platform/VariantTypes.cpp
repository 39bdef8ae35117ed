/*
 * Stops the build when two rows of the variant type table claim one slot of the header's position
 * indexes, and searches the table by XML Schema name at run time.
 */
#include "platform/VariantTypes.h"

#include <QLatin1StringView>

namespace cnm {
namespace {

// A code or a field type named by two rows would make the lookups depend on the order.
consteval bool eachCodeOnce() {
    for (std::size_t a = 0; a < std::size(variantTypeTable); ++a) {
        // The code without its array bit is the index position, so it must stay below 0x103;
        // varArray | varByte gives 0x11.
        if ((variantTypeTable[a].code & ~varArray) >= detail::codeIndexSize)
            return false;
        for (std::size_t b = a + 1; b < std::size(variantTypeTable); ++b)
            if (variantTypeTable[a].code == variantTypeTable[b].code)
                return false;
    }
    return true;
}

consteval bool eachFieldTypeOnce(FieldTypeSet VariantTypeTraits::*set) {
    for (std::size_t type = 0; type < detail::fieldTypeCount; ++type) {
        int rows = 0;
        for (const VariantTypeTraits& row : variantTypeTable)
            rows += (row.*set).contains(static_cast<FieldType>(type)) ? 1 : 0;
        // No row at all is allowed: Blob has no parameterFor row, so parameterTypeOf falls back to
        // varVariant.
        if (rows > 1)
            return false;
    }
    return true;
}

static_assert(eachCodeOnce(), "a type code without a row of its own");
static_assert(eachFieldTypeOnce(&VariantTypeTraits::storageFor),
              "a field type kept with two codes");
static_assert(eachFieldTypeOnce(&VariantTypeTraits::parameterFor),
              "a field type sent as two codes");

} // namespace

const VariantTypeTraits* findSchemaType(QStringView name) {
    // Names repeat here, so row order decides: "string" gives the varOleStr row. Matching is
    // case-sensitive.
    for (const VariantTypeTraits& row : variantTypeTable)
        if (row.schemaType && name == QLatin1StringView(row.schemaType))
            return &row;
    return nullptr;
}

} // namespace cnm
