// The date picker on the PTU record's payment date, through the in-process server on fresh
// demo data: the chosen date reaches the server.
#include "components/ZsFecha.h"
#include "components/ZuveraDate.h"
#include "forms/master/SessionCompany.h"
#include "tests/components/CalendarDriver.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"

#include <QCalendarWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Drives one date change from click to database: it finds a record, opens the calendar from the
// picker, moves one day on, accepts and posts. The query is then closed and reopened, so the last
// check reads a freshly fetched record instead of the edited one.
TEST(ZsFechaPtuTest, TheChosenPaymentDateIsPostedToTheServer) {
    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    setSessionCompany(1);
    SClientDataSet& records = bound.data.QryNmRuvel;
    records.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1"));
    records.Open();
    ASSERT_TRUE(records.Locate(QStringLiteral("ANO_PROC;TIP_LIQU"),
                               VarArrayOf({2024, QStringLiteral("N")})));
    const QString keyFields = QStringLiteral("COD_EMPL;ANO_PROC;TIP_LIQU;SEC_LIQU");
    // Taken before the edit, because reopening loses the cursor's place; the four key values lead
    // back to the same record.
    const Variant key = VarArrayOf(
        {records.FieldByName(QStringLiteral("COD_EMPL")).Value(), 2024, QStringLiteral("N"), 1});
    const Field& payment = records.FieldByName(QStringLiteral("FEC_PAGO"));
    // With no payment date the calendar opens on today, so the expected start falls back the same
    // way.
    const QDate paid = payment.IsNull() ? QDate::currentDate() : payment.AsDateTime().date();

    DataSource source;
    source.setDataSet(&records);
    QWidget form;
    auto* picker = new TZsFecha(&form);
    picker->setDataSource(&source);
    picker->setDatField(QStringLiteral("FEC_PAGO"));
    form.show();

    QDate opened;
    // Registered before the click, which returns only once the calendar has been answered.
    test::whenCalendarShown([&](TZuveraDate& window) {
        opened = window.MnthClndrZuvera().selectedDate();
        test::pressKey(window, Qt::Key_Right);
        test::pressKey(window, Qt::Key_Return);
    });
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_EQ(opened, paid);
    const QDate chosen = opened.addDays(1);
    // The picker itself has put the record into edit; Post relies on that.
    ASSERT_EQ(records.State(), DataSetState::Edit);
    EXPECT_EQ(payment.AsDateTime().date(), chosen);
    records.Post();

    records.Close();
    records.Open();
    ASSERT_TRUE(records.Locate(keyFields, key));
    EXPECT_EQ(records.FieldByName(QStringLiteral("FEC_PAGO")).AsDateTime().date(), chosen);
}

} // namespace
} // namespace cnm
