#include "forms/ReadOnlyTableDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace cnm {
namespace {

// Rows shown at most before the table scrolls, and at least, so that an empty table still
// reads as one.
constexpr int mostRowsShown = 16;
constexpr int fewestRowsShown = 3;

// The size that shows every column whole and up to mostRowsShown rows.
QSize contentSize(const QTableView& table) {
    const QHeaderView& header = *table.horizontalHeader();
    const int frame = 2 * table.frameWidth();
    int width = frame;
    for (int column = 0; column < header.count(); ++column)
        width += table.columnWidth(column);
    const int rows = table.model()->rowCount();
    const int rowHeight = table.verticalHeader()->defaultSectionSize();
    int height = frame + header.sizeHint().height() +
                 std::clamp(rows, fewestRowsShown, mostRowsShown) * rowHeight;
    if (rows > mostRowsShown)
        width += table.verticalScrollBar()->sizeHint().width();
    return {width, height};
}

} // namespace

void showReadOnlyTable(QWidget* parent, const QString& objectName, const QString& title,
                       QAbstractItemModel& model) {
    QDialog dialog(parent);
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);

    auto* table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("table"));
    table->setModel(&model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    // A path cut short keeps its file name in view.
    table->setTextElideMode(Qt::ElideMiddle);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
    if (model.rowCount() > 0)
        table->setCurrentIndex(model.index(0, 0));

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* close =
        buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnOk"));
    close->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(table);
    layout->addWidget(buttons);

    // Whole columns where the screen allows; past it the last column gives way.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen->availableGeometry().size() - QSize(40, 40);
    const QMargins margins = layout->contentsMargins();
    const QSize chrome(margins.left() + margins.right(), margins.top() + margins.bottom() +
                                                             layout->spacing() +
                                                             buttons->sizeHint().height());
    QSize wanted = contentSize(*table) + chrome;
    // Room for the title in the window's title bar.
    wanted.setWidth(std::max(wanted.width(), dialog.fontMetrics().horizontalAdvance(title) + 120));
    dialog.resize(wanted.boundedTo(room));
    table->setFocus();
    dialog.exec();
}

} // namespace cnm
