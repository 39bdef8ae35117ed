// The query-by-example button and its dialog on the PTU records, driven with key and mouse
// events, through the in-process server on fresh demo data.
#include "components/QbeGrid.h"
#include "components/QbeQueryFile.h"
#include "components/TZQBE.h"
#include "components/TZSDBQbe.h"
#include "components/ZsCmbCodigo.h"
#include "forms/master/SessionCompany.h"
#include "platform/Field.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

constexpr int expressionColumn = 1;
constexpr int referenceColumn = 3;

// What a user does in the dialog, through mouse and key events.
struct QbeUser {
    TZQBE& dialog;

    int rowOf(const QString& reference) const {
        QbeGrid& grid = dialog.StringGrid1();
        for (int row = 0; row < grid.rowCount(); ++row)
            if (grid.text(row, referenceColumn) == reference)
                return row;
        ADD_FAILURE() << "no row for " << reference.toStdString();
        return -1;
    }

    void clickCell(QbeGrid& grid, int row, int column) const {
        QTableWidgetItem* cell = grid.item(row, column);
        grid.scrollToItem(cell);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(cell).center());
    }

    // Types into the widget that has the focus, as the keyboard does.
    void type(const QString& text) const {
        for (const QChar c : text)
            QTest::keyClick(dialog.focusWidget(), c.toLatin1());
    }

    void typeExpression(const QString& reference, const QString& text) const {
        clickCell(dialog.StringGrid1(), rowOf(reference), expressionColumn);
        type(text);
        // Leaves the cell with the text in it.
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    }

    QString expression(const QString& reference) const {
        return dialog.StringGrid1().text(rowOf(reference), expressionColumn);
    }

    void orderBy(const QString& reference, bool descending) const {
        clickCell(dialog.StringGrid1(), rowOf(reference), 0);
        QTest::mouseClick(descending ? &dialog.RdGrpOrdenDesc() : &dialog.RdGrpOrdenAsc(),
                          Qt::LeftButton);
        QTest::mouseClick(&dialog.BtnOrdenar(), Qt::LeftButton);
    }

    void pressEnter() const { QTest::keyClick(dialog.focusWidget(), Qt::Key_Return); }
};

class QbeDialog : public testing::Test {
protected:
    QbeDialog() {
        setSessionCompany(1);
        button.setObjectName(u"ZSDBQbe"_s);
        button.FormClassName = u"TFrmNmRuvel"_s;
        button.setDataSet(&records());
        button.CodEmpr = u"1"_s;
        button.FormatoFecha = u"yyyy-mm-dd"_s;
    }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }

    // Presses the button and does what the user does while the dialog shows; a dialog left
    // open is cancelled, so that a failing test fails instead of hanging.
    void clickWhileShown(const std::function<void(QbeUser)>& user) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TZQBE*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            shown = true;
            user(QbeUser{*dialog});
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_TRUE(shown);
    }

    QString queryFolder() const {
        return QDir(session.baseFolder()).filePath(u"Consultas/TFrmNmRuvel"_s);
    }

    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    test::RecordingDialogs messages;
    TZSDBQbe button;
};

TEST_F(QbeDialog, TheTypedConditionAndTheCompanyNarrowTheRecords) {
    records().Open();
    const int all = records().RecordCount();
    button.Inicializar(false);

    clickWhileShown([&](QbeUser user) {
        EXPECT_EQ(user.dialog.windowTitle(), u"ZUVERA QBE - Query by Example Ver 25.0.1.51"_s);
        EXPECT_EQ(user.dialog.PageControl().count(), 1);
        user.typeExpression(u"ANO_PROC"_s, u"2024"_s);
        user.orderBy(u"COD_EMPL"_s, true);
        EXPECT_EQ(user.dialog.ListBoxO().item(0)->text(), u"COD_EMPL - DESC"_s);
        user.dialog.fitInto({0, 0, 1280, 800});
        test::saveScreenshot(user.dialog, u"qbe_dialog_ptu_records"_s);
        user.pressEnter();
    });

    EXPECT_TRUE(messages.messages().isEmpty()) << messages.messages().join(u'\n').toStdString();
    ASSERT_TRUE(records().Active());
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"
              u" order by COD_EMPL DESC"_s);
    ASSERT_GT(records().RecordCount(), 0);
    EXPECT_LT(records().RecordCount(), all);
    double previous = 1e18;
    for (records().First(); !records().Eof(); records().Next()) {
        EXPECT_EQ(records().FieldByName(u"ANO_PROC"_s).AsInteger(), 2024);
        EXPECT_EQ(records().FieldByName(u"COD_EMPR"_s).AsInteger(), 1);
        const double employee = records().FieldByName(u"COD_EMPL"_s).AsFloat();
        EXPECT_LE(employee, previous);
        previous = employee;
    }

    // The next query starts from what was typed, over the base statement again.
    clickWhileShown([&](QbeUser user) {
        EXPECT_EQ(user.expression(u"ANO_PROC"_s), u"2024"_s);
        user.pressEnter();
    });
    EXPECT_EQ(records().CommandText().trimmed(),
              u"SELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1 and (ANO_PROC=2024)"_s);
}

TEST_F(QbeDialog, EscapeLeavesTheRecordsAsTheyWere) {
    button.Inicializar(false);
    records().Open();
    const int all = records().RecordCount();
    clickWhileShown([&](QbeUser user) {
        user.typeExpression(u"ANO_PROC"_s, u"2024"_s);
        QTest::keyClick(user.dialog.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(user.dialog.isVisible());
    });
    EXPECT_EQ(records().CommandText().trimmed(), u"SELECT *\r\nFROM NM_RUVEL"_s);
    EXPECT_EQ(records().RecordCount(), all);
}

TEST_F(QbeDialog, ARefusedStatementGivesTheCriterionAndLeavesTheRecordsClosed) {
    button.Inicializar(false);
    clickWhileShown([&](QbeUser user) {
        user.typeExpression(u"ANO_PROC"_s, u"> NO_SUCH_COLUMN"_s);
        user.pressEnter();
    });
    const QString criterion =
        u"\rCriterio de Busqueda :\rSELECT *\r\nFROM NM_RUVEL WHERE COD_EMPR = 1"
        u" and (ANO_PROC > NO_SUCH_COLUMN)"_s;
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().first().endsWith(criterion))
        << messages.messages().first().toStdString();
    EXPECT_EQ(button.MensajeError(), messages.messages().first());
    EXPECT_FALSE(records().Active());
    EXPECT_EQ(records().CommandText().trimmed(), u"SELECT *\r\nFROM NM_RUVEL"_s);
}

} // namespace
} // namespace cnm
