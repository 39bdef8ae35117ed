#include "contract/SoapAnyType.h"

#include "contract/BreltContract.h"
#include "tests/support/VariantSamples.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

constexpr QStringView callNamespace = u"urn:cnmruvel:test";

// The items of an array written into an envelope, as the other side reads them.
Variant throughSoap(const Variant& array) {
    soap::SoapBodyWriter writer(callNamespace, u"Call", {callNamespace});
    writer.addVariantArray(callNamespace, u"items", array, brelt::ArraysNamespace);
    const soap::SoapElement body = soap::readSoapBody(writer.finish());
    return soap::readAnyTypeItems(body.child(callNamespace, u"items"), brelt::ArraysNamespace);
}

// Every string code comes back as the platform's own string; every other code as itself.
TEST(SoapAnyType, EveryCodeOfTheTypeTableKeepsItsTypeAndValue) {
    for (const VariantTypeTraits& row : variantTypeTable) {
        if (row.kind == VariantKind::None)
            continue;
        SCOPED_TRACE(row.name);
        for (const Variant& value : test::samplesOf(row.code)) {
            const Variant items = throughSoap(VarArrayOf({value}));
            ASSERT_EQ(items.count(), 1);
            const Variant& back = items[0];
            EXPECT_EQ(back.type(), row.kind == VariantKind::Text ? quint16{varUString} : row.code);
            if (row.kind == VariantKind::Array)
                EXPECT_EQ(back.elements(), value.elements());
            else
                EXPECT_TRUE(back == value) << VarToStr(back).toStdString();
        }
    }
}

} // namespace
} // namespace cnm
