/*
 * Follows one data set through the module's export list: added, added again, listed by title and
 * removed. The list is shared by the whole module and is created by the first addition, so the
 * test expects none at the start and drops it at the end.
 */
#include "forms/ZDatasetToExportList.h"

#include "remote/SClientDataSet.h"
#include "tests/support/EmbeddedSession.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(ZDatasetToExportListTest, TheModulesListRemembersTheFirstCommandText) {
    test::EmbeddedSession session;
    SClientDataSet dataSet;
    dataSet.setName(QStringLiteral("QryNmRuvel"));
    dataSet.setRemoteServer(&session.connection());
    dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
    dataSet.setCommandText(QStringLiteral("  SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1  "));
    dataSet.setPacketRecords(3);
    dataSet.Open();

    ASSERT_EQ(ExportList(), nullptr);
    removeFromExportList(&dataSet); // no list yet: nothing to do
    addToExportList(&dataSet, QStringLiteral(" Liquidaciones "), {});
    dataSet.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL"));
    // Adding the same data set again makes no second entry: the count stays 1, and the first title
    // and trimmed command text are kept.
    addToExportList(&dataSet, QStringLiteral("Otra vez"), {});
    ASSERT_NE(ExportList(), nullptr);
    EXPECT_EQ(ExportList()->Count(), 1);
    EXPECT_EQ((*ExportList())[0].SQLInicial(),
              QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1"));
    // The given titles come first, then those of the list; all are trimmed, and the blank one is
    // dropped.
    EXPECT_EQ(
        ExportList()->Titulos({QStringLiteral(" Exportación estándar "), QStringLiteral("  ")}),
        (QStringList{QStringLiteral("Exportación estándar"), QStringLiteral("Liquidaciones")}));
    removeFromExportList(&dataSet);
    EXPECT_EQ(ExportList()->IndexOf(&dataSet), -1);
    ExportList().reset();
}

} // namespace
} // namespace cnm
