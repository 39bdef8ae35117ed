// The feature-flag dialog against the real server, on both engines, on demo data with flags of
// this program and of another, driven with the keyboard.
#include "forms/FeatureFlagsDialog.h"

#include "platform/Exceptions.h"
#include "remote/SDCOMConnection.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "tests/forms/TableDialogDriver.h"
#include "tests/support/DemoDatabaseTest.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// Each test starts with three flags added to the demo data, two of them for one program under
// different spellings. The dialog reads through the session, while direct writes and checks the
// same database without it.
class FeatureFlagsDialogTest : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one must stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        // Program codes as they are found in the table: padded, in another case.
        addFlag(QStringLiteral("ZNmRuvel"), QStringLiteral("PTU_WEB"), QStringLiteral("S"));
        addFlag(QStringLiteral(" znmruvel "), QStringLiteral("FIRMA_DIG"), QStringLiteral("N"));
        addFlag(QStringLiteral("ZNmOtro"), QStringLiteral("OTRO_PROG"), QStringLiteral("S"));
        session = std::make_unique<test::EmbeddedSession>(QString(), QString(), database.urlText());
    }

    void addFlag(const QString& program, const QString& flag, const QString& value) {
        QSqlQuery insert(direct->connection());
        insert.prepare(
            QStringLiteral("INSERT INTO GN_DDIGI (COD_PROG, COD_VARI, VAL_VARI) VALUES (?, ?, ?)"));
        // The values are bound in the order of the placeholders, so the padding and the case of
        // the program code reach the table unchanged.
        insert.addBindValue(program);
        insert.addBindValue(flag);
        insert.addBindValue(value);
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
    }

    // Every stored flag, as the server's own connection reads it.
    QStringList storedFlags() {
        QSqlQuery query(direct->connection());
        EXPECT_TRUE(query.exec(
            QStringLiteral("SELECT COD_PROG, COD_VARI, VAL_VARI FROM GN_DDIGI ORDER BY COD_VARI")));
        QStringList rows;
        // The program code is joined as stored, so a change in its padding would show in a
        // comparison too.
        while (query.next())
            rows.append(query.value(0).toString() + u'|' + query.value(1).toString() + u'|' +
                        query.value(2).toString());
        return rows;
    }

    std::unique_ptr<test::EmbeddedSession> session;
    // Declared after the session and therefore destroyed before it.
    QWidget owner;
};

TEST_P(FeatureFlagsDialogTest, ShowsTheProgramsFlagsAndClosesWithEscape) {
    // A QPointer turns null when its object is destroyed, which lets the test ask about the dialog
    // after the call.
    QPointer<QDialog> shown;
    // The callback has to be in place first, because showFeatureFlags does not return until the
    // dialog is closed.
    test::whenTableDialogShown([&](test::TableDialog& flags) {
        shown = &flags.dialog;
        EXPECT_EQ(flags.dialog.windowTitle(), QStringLiteral("DigiFlags"));
        EXPECT_EQ(flags.dialog.parentWidget(), &owner);
        // Both spellings count as the one program and the flag of ZNmOtro stays out. FIRMA_DIG
        // comes first although it was inserted second.
        ASSERT_EQ(flags.rowCount(), 2);
        EXPECT_EQ(flags.row(0), (QStringList{"FIRMA_DIG", "N"}));
        EXPECT_EQ(flags.row(1), (QStringList{"PTU_WEB", "S"}));
        const QAbstractItemModel& model = *flags.table.model();
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Variable"));
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Valor"));
        if (GetParam() == server::Engine::SQLite)
            test::saveScreenshot(flags.dialog, QStringLiteral("feature-flags"));
        flags.press(Qt::Key_Escape);
        EXPECT_FALSE(flags.dialog.isVisible());
    });
    showFeatureFlags(&owner, session->connection(), QStringLiteral("ZNmRuvel"));
    EXPECT_TRUE(shown.isNull()) << "the dialog is freed once closed";
}

TEST_P(FeatureFlagsDialogTest, OtherSpellingsOfTheProgramFindTheSameFlagsAndNothingElse) {
    struct Case {
        const char* program;
        QStringList firstColumn;
    };
    // The case with quotes must be looked up as plain text: pasted into the SQL, its OR would be
    // true for each row. An empty program finds nothing rather than everything.
    const Case cases[] = {
        {" znmruvel ", {"FIRMA_DIG", "PTU_WEB"}},
        {"ZNMRUVEL", {"FIRMA_DIG", "PTU_WEB"}},
        {"ZNmOtro", {"OTRO_PROG"}},
        {"ZNmRuvel' OR '1'='1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The placeholder stays if the callback does not run, so a dialog that was not shown fails
        // even where no flags are expected.
        QStringList found{"not shown"};
        test::whenTableDialogShown([&](test::TableDialog& flags) {
            found.clear();
            for (int row = 0; row < flags.rowCount(); ++row)
                found.append(flags.row(row).first());
            flags.press(Qt::Key_Return);
            EXPECT_FALSE(flags.dialog.isVisible());
        });
        showFeatureFlags(&owner, session->connection(), QString::fromUtf8(c.program));
        EXPECT_EQ(found, c.firstColumn) << c.program;
    }
}

TEST_P(FeatureFlagsDialogTest, TypingInTheTableChangesNothing) {
    // Read before the dialog opens and compared after it closes, so a change written while closing
    // counts too.
    const QStringList before = storedFlags();
    test::whenTableDialogShown([&](test::TableDialog& flags) {
        ASSERT_EQ(flags.rowCount(), 2);
        EXPECT_FALSE(flags.table.model()->flags(flags.table.currentIndex()) & Qt::ItemIsEditable);
        for (int key : {Qt::Key_F2, Qt::Key_X, Qt::Key_Delete, Qt::Key_Down, Qt::Key_Space})
            flags.press(key);
        EXPECT_TRUE(flags.dialog.isVisible());
        // An open cell editor for text would be a QLineEdit below the table.
        EXPECT_EQ(flags.table.findChild<QLineEdit*>(), nullptr) << "no editor opened";
        EXPECT_EQ(QApplication::focusWidget(), &flags.table);
        EXPECT_EQ(flags.row(0), (QStringList{"FIRMA_DIG", "N"}));
        flags.press(Qt::Key_Escape);
    });
    showFeatureFlags(&owner, session->connection(), QStringLiteral("ZNmRuvel"));
    EXPECT_EQ(storedFlags(), before);
}

TEST_P(FeatureFlagsDialogTest, AConnectionThatCannotReadShowsNothing) {
    SDCOMConnection notSetUp;
    // If a dialog opens after all, its event loop runs this timer, which records the failure and
    // closes it; otherwise the test would hang.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog was shown";
            dialog->reject();
        }
    });
    EXPECT_THROW(showFeatureFlags(&owner, notSetUp, QStringLiteral("ZNmRuvel")), Exception);
    // When the call throws without running an event loop the timer is still pending, and it is run
    // here so that it does not fire in a later test.
    QApplication::processEvents();
}

CNM_FOR_BOTH_ENGINES(FeatureFlagsDialogTest);

} // namespace
} // namespace cnm
