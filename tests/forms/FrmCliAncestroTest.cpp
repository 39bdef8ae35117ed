// The ancestor keeps the suite's signatures: its Boolean arguments and its owner must reach the
// pieces the right way round.
#include "forms/FrmCliAncestro.h"

#include "platform/ClientDataSet.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(FrmCliAncestroTest, AncestorFormDefaults) {
    TFrmCliAncestro form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FrmCliAncestro"));
    EXPECT_EQ(form.size(), QSize(527, 242));
}

TEST(FrmCliAncestroTest, BooleanArgumentsKeepTheirMeaning) {
    QWidget panel;
    auto* edit = new QLineEdit(&panel);
    // False takes the last colour, the one for disabled controls; true takes the one before it.
    TFrmCliAncestro::PropagateEnable(&panel, false, Qt::white, Qt::lightGray);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
    TFrmCliAncestro::PropagateEnable(QList<QWidget*>{&panel}, true, Qt::white, Qt::lightGray);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));

    QTabWidget pages;
    pages.addTab(new QWidget(), QStringLiteral("Uno"));
    pages.addTab(new QWidget(), QStringLiteral("Dos"));
    // The third argument shows or hides the chosen page's tab, and true in the fourth hides the
    // others. Page 1 becomes current although its own tab is hidden.
    TFrmCliAncestro::SetPageControlTab(&pages, 1, false, true);
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_FALSE(pages.isTabVisible(1));
    // False in the fourth argument leaves the other tabs alone, so the tab of page 1 stays hidden
    // from the call before.
    TFrmCliAncestro::SetPageControlTab(&pages, 0, true, false);
    EXPECT_TRUE(pages.isTabVisible(0));
    EXPECT_FALSE(pages.isTabVisible(1));

    QWidget parent;
    parent.resize(200, 100);
    QWidget child(&parent);
    child.setGeometry(0, 3, 20, 10);
    // False centres across only: (200 - 20) / 2 = 90, and y stays 3. True also sets y to (100 -
    // 10) / 2 = 45.
    TFrmCliAncestro::CenterControl(&child, &parent, false);
    EXPECT_EQ(child.pos(), QPoint(90, 3));
    TFrmCliAncestro::CenterControl(&child, &parent, true);
    EXPECT_EQ(child.pos(), QPoint(90, 45));

    const QString text = QStringLiteral("x[ab]y");
    // The last argument decides whether the delimiters are part of the result.
    EXPECT_EQ(TFrmCliAncestro::CopyFromTo(text, QStringLiteral("["), QStringLiteral("]"), true),
              QStringLiteral("[ab]"));
    EXPECT_EQ(TFrmCliAncestro::CopyFromTo(text, QStringLiteral("["), QStringLiteral("]"), false),
              QStringLiteral("ab"));
}

TEST(FrmCliAncestroTest, TheOptionDialogBelongsToTheForm) {
    TFrmCliAncestro form;
    QWidget* owner = nullptr;
    // Queued before the call because InputOptionSelect blocks until the dialog closes; the timer
    // fires inside it, notes the parent and presses Cancel.
    QTimer::singleShot(0, [&owner] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        owner = dialog->parentWidget();
        dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    // Cancelling gives -1, which cannot be confused with 0, the index of the first option.
    EXPECT_EQ(
        form.InputOptionSelect(QStringLiteral("Exportar"), {QStringLiteral("PTU")}, 0, QString()),
        -1);
    EXPECT_EQ(owner, &form);
}

TEST(FrmCliAncestroTest, ADatasetWithoutParametersFreesTheDictionaryPassedIn) {
    TFrmCliAncestro form;
    ClientDataSet noParams;
    noParams.setCommandText(QStringLiteral("SELECT * FROM GN_EMPRE"));
    // Starts out filled, so the null pointer at the end can come only from the call, which takes
    // the pointer by reference and empties it.
    auto dictionary = std::make_unique<TZParamsDictionary>();
    form.ObtenerDiccParams(noParams, dictionary);
    EXPECT_EQ(dictionary, nullptr);
}

} // namespace
} // namespace cnm
