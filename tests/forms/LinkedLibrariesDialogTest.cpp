// The linked-libraries dialog of a form, from the client's own library folder, with the
// in-process server loaded, driven with the keyboard.
#include "forms/LinkedLibrariesDialog.h"

#include "forms/FrmCliAncestro.h"
#include "tests/forms/TableDialogDriver.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// A form whose menu handler the test can reach.
class FormWithMenu : public TFrmCliAncestro {
public:
    using TFrmCliAncestro::MostrarLibreriasVinculadas;
};

// The callback is queued before the menu handler is called, and the handler blocks in the dialog's
// modal loop, where the callback runs. Locals captured by reference are therefore still alive when
// it uses them.
TEST(LinkedLibrariesDialogTest, ListsTheLibrariesOfTheClientFolder) {
    test::EmbeddedSession session;
    FormWithMenu form;
    const QString folder = clientLibraryFolder();
    // The guarded pointer turns null when the dialog is destroyed, so the last check can detect
    // the release without touching freed memory.
    QPointer<QDialog> shown;
    test::whenTableDialogShown([&](test::TableDialog& libraries) {
        shown = &libraries.dialog;
        EXPECT_EQ(libraries.dialog.windowTitle(), QStringLiteral("Librerías Vinculadas"));
        EXPECT_EQ(libraries.dialog.parentWidget(), &form);
        // The rows read below need this count. A failed ASSERT leaves just this lambda, and the
        // driver then closes the dialog that is still open.
        ASSERT_EQ(libraries.rowCount(), 8);
        EXPECT_EQ(libraries.row(4),
                  (QStringList{"ZOpParams", "Parámetros de programas web", "Encontrada",
                               QDir(folder).filePath("libZOpParams.so")}));
        EXPECT_EQ(libraries.row(1).mid(2),
                  (QStringList{"No encontrada", QDir(folder).filePath("libZOpError.so")}));
        // mid(2) drops name and description and leaves state and path. Rows 4, 1 and 7 cover the
        // three states: present, missing, and loaded in this process.
        EXPECT_EQ(libraries.row(7).mid(2),
                  (QStringList{"Cargada", QDir(folder).filePath("libcnmruvel_inprocess.so")}));
        // Within the screen; every column whole but the paths, which take what is left.
        const QSize screen = libraries.dialog.screen()->availableGeometry().size();
        EXPECT_LE(libraries.dialog.width(), screen.width());
        EXPECT_LE(libraries.dialog.height(), screen.height());
        EXPECT_EQ(libraries.table.horizontalScrollBar()->maximum(), 0);
        QStyleOptionViewItem cell;
        // Gives the style option the table's font and palette, so that the size hints measure the
        // text as the table draws it.
        cell.initFrom(&libraries.table);
        const QAbstractItemModel& model = *libraries.table.model();
        // Columns 0 to 2 must fit their widest cell; column 3, the path, is left out because it
        // may be cut.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < model.rowCount(); ++row)
                EXPECT_GE(libraries.table.columnWidth(column),
                          libraries.table.itemDelegate()
                              ->sizeHint(cell, model.index(row, column))
                              .width())
                    << row << ", " << column;
        test::saveScreenshot(libraries.dialog, QStringLiteral("linked-libraries"));
        EXPECT_EQ(QApplication::focusWidget(), &libraries.table);
        libraries.press(Qt::Key_Escape);
        EXPECT_FALSE(libraries.dialog.isVisible());
    });
    form.MostrarLibreriasVinculadas();
    EXPECT_TRUE(shown.isNull()) << "the dialog is freed once closed";
}

// With no Tab the Return key reaches the table itself, with one Tab it reaches btnOk; both must
// close the dialog.
TEST(LinkedLibrariesDialogTest, EnterClosesFromTheTableAndFromTheButton) {
    QTemporaryDir empty;
    for (int tabs : {0, 1}) {
        test::whenTableDialogShown([&](test::TableDialog& libraries) {
            EXPECT_EQ(libraries.row(0).at(2), QStringLiteral("No encontrada"));
            for (int i = 0; i < tabs; ++i)
                libraries.press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget()->objectName(),
                      tabs ? QStringLiteral("btnOk") : QStringLiteral("table"));
            libraries.press(Qt::Key_Return);
            EXPECT_FALSE(libraries.dialog.isVisible());
        });
        // Returns once the dialog is closed, so each pass consumes its own queued callback before
        // the next pass queues another.
        showLinkedLibraries(nullptr, empty.path());
    }
}

} // namespace
} // namespace cnm
