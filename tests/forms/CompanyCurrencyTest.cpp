/*
 * Looks up a company's currency symbol through an embedded session, with an unknown company giving
 * an empty string.
 */
#include "forms/CompanyCurrency.h"

#include "remote/SClientDataSet.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(CompanyCurrencyTest, TheSymbolOfTheCompanysCurrency) {
    test::EmbeddedSession session;
    SClientDataSet scratch;
    scratch.setRemoteServer(&session.connection());
    scratch.setProviderName(QStringLiteral("DtsPTemporal"));
    EXPECT_EQ(companyCurrencySymbol(scratch, 1), QStringLiteral("S/"));
    // The lookup must close the borrowed dataset, which the next call uses again.
    EXPECT_FALSE(scratch.Active());
    EXPECT_EQ(companyCurrencySymbol(scratch, 99), QString());
}

} // namespace
} // namespace cnm
