/*
 * Checks that ensureNoPendingChanges throws while a data set is in edit or insert state and lets
 * it pass when closed or browsing. The data set is opened through the embedded session, so the
 * states are those of a real remote data set.
 */
#include "forms/PendingChanges.h"

#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(PendingChangesTest, OnlyAnEditOrAnInsertIsRefused) {
    test::EmbeddedSession session;
    SClientDataSet dataSet;
    dataSet.setRemoteServer(&session.connection());
    dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
    dataSet.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1"));
    EXPECT_NO_THROW(ensureNoPendingChanges(dataSet)); // inactive
    dataSet.Open();
    EXPECT_NO_THROW(ensureNoPendingChanges(dataSet));

    // Turns the exception into its message; an empty string means that nothing was thrown, which
    // cannot equal the expected text.
    const auto refusal = [&dataSet]() -> QString {
        try {
            ensureNoPendingChanges(dataSet);
        } catch (const ZuveraException& error) {
            return error.message();
        }
        return {};
    };
    const QString message = QStringLiteral(
        "Hay cambios pendientes que deben ser aplicados y/o cancelados antes de continuar. "
        "Valide por favor.");
    dataSet.Edit();
    EXPECT_EQ(refusal(), message);
    dataSet.Cancel();
    dataSet.Append();
    EXPECT_EQ(refusal(), message);
    dataSet.Cancel();
    // Cancelling returns the data set to browsing, so the refusal ends with the edit.
    EXPECT_NO_THROW(ensureNoPendingChanges(dataSet));
}

} // namespace
} // namespace cnm
