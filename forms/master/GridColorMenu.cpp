#include "forms/master/GridColorMenu.h"

#include "components/TZuveraDBgrid.h"
#include "forms/master/GridColorFile.h"
#include "platform/Dialogs.h"
#include "platform/Variant.h"

#include <QCollator>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

namespace cnm {

namespace {

// The colour commands come first; everything after them is rebuilt from the columns.
constexpr int colorCommandCount = 5;

// Letters of the colour commands' shortcuts, which column items must not take.
const QString colorCommandLetters = QStringLiteral("FDCAB");

// The title as a menu text, with its first letter or digit not taken yet as its shortcut;
// accented letters are left out, as not every keyboard types them with one key.
QString menuText(const QString& title, QString& takenLetters) {
    QString text = title;
    text.replace(u'&', QStringLiteral("&&"));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar letter = text[i].toUpper();
        const bool typeable =
            (letter >= u'A' && letter <= u'Z') || (letter >= u'0' && letter <= u'9');
        if (text[i] == u'&') {
            ++i; // an escaped "&"
        } else if (typeable && !takenLetters.contains(letter)) {
            takenLetters.append(letter);
            return text.insert(i, u'&');
        }
    }
    return text;
}

} // namespace

GridColorMenu::GridColorMenu(TZuveraDBgrid& grid) : QObject(&grid), grid_(grid) {
    pickColor = [this](const QColor& initial) {
        return QColorDialog::getColor(initial, &grid_, QStringLiteral("Seleccione el Color"));
    };
    menu_.addAction(QStringLiteral("Color &Foco"), this,
                    [this] { chooseColor(u'F', grid_.ColorFoco()); });
    menu_.addAction(QStringLiteral("&Desactivar Colores"), this, [this] { resetColors(true); });
    menu_.addAction(QStringLiteral("&Colores Default"), this, [this] { resetColors(false); });
    menu_.addAction(QStringLiteral("Color Fila &A"), this,
                    [this] { chooseColor(u'A', grid_.ColorFilaA()); });
    menu_.addAction(QStringLiteral("Color Fila &B"), this,
                    [this] { chooseColor(u'B', grid_.ColorFilaB()); });
    connect(&menu_, &QMenu::aboutToShow, this, [this] { markShownColumns(); });

    grid_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { popupAt(position); });
    // Qt makes a context menu of the menu key only where the platform does (X11, not the
    // offscreen platform) and of Shift+F10 only on Windows: both keys are taken here, and the
    // platform's own keyboard context menu opens at the current cell too.
    grid_.installEventFilter(this);
    // A new reading of the rows shows every column again: hide the user's ones again.
    connect(&grid_.tableModel(), &QAbstractItemModel::modelReset, this,
            [this] { applyHiddenColumns(); });

    if (const std::optional<GridRowColors> saved = readGridColors()) {
        if (saved->rowA.isValid())
            grid_.setColorFilaA(saved->rowA);
        if (saved->rowB.isValid())
            grid_.setColorFilaB(saved->rowB);
        if (saved->focus.isValid())
            grid_.setColorFoco(saved->focus);
    }
}

void GridColorMenu::chooseColor(QChar item, const QColor& current) {
    const QColor chosen = pickColor(current);
    if (!chosen.isValid())
        return;
    grid_.EstablecerColores(false, item, Variant(chosen.name()));
    changed_ = true;
}

void GridColorMenu::resetColors(bool rowsAlike) {
    grid_.EstablecerColores(rowsAlike, u'G', Variant());
    changed_ = true;
}

void GridColorMenu::saveOnClose() {
    if (!changed_ || !dialogs().Confirm(QStringLiteral(
                         "Desea Guardar La Nueva Configuración de Colores de La Grilla")))
        return;
    writeGridColors({grid_.ColorFilaA(), grid_.ColorFilaB(), grid_.ColorFoco()});
    changed_ = false;
}

bool GridColorMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &grid_)
        return false;
    if (event->type() == QEvent::ContextMenu &&
        static_cast<const QContextMenuEvent&>(*event).reason() == QContextMenuEvent::Keyboard) {
        popupAtCurrentCell();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    const bool shiftF10 = key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    if (!menuKey && !shiftF10)
        return false;
    popupAtCurrentCell();
    return true;
}

void GridColorMenu::popupAtCurrentCell() {
    // At the top left when the current cell is out of sight.
    const QRect cell = grid_.visualRect(grid_.currentIndex()).intersected(grid_.viewport()->rect());
    popupAt(cell.isEmpty() ? QPoint() : cell.center());
}

void GridColorMenu::popupAt(const QPoint& viewportPosition) {
    menu_.popup(grid_.viewport()->mapToGlobal(viewportPosition));
}

void GridColorMenu::rebuildColumnItems() {
    const QList<QAction*> items = menu_.actions();
    for (qsizetype i = colorCommandCount; i < items.size(); ++i) {
        menu_.removeAction(items[i]);
        delete items[i];
    }
    menu_.addSeparator();

    struct Column {
        QString title;
        QString fieldName;
    };
    std::vector<Column> columns;
    const DataSetTableModel& model = grid_.tableModel();
    for (int column = 0; column < model.columnCount(); ++column)
        columns.push_back({model.headerData(column, Qt::Horizontal).toString(),
                           model.fieldAt(column)->FieldName()});
    // The suite's titles are Spanish: "Año" goes before "Apellidos", whatever the case.
    QCollator collator{QLocale(QLocale::Spanish)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(columns.begin(), columns.end(), [&](const Column& a, const Column& b) {
        return collator.compare(a.title, b.title) < 0;
    });

    QString takenLetters = colorCommandLetters;
    for (const Column& column : columns) {
        QAction* item = menu_.addAction(menuText(column.title, takenLetters));
        item->setCheckable(true);
        item->setData(column.fieldName);
        connect(item, &QAction::triggered, this,
                [this, name = column.fieldName](bool shown) { showColumn(name, shown); });
    }
    markShownColumns();
}

void GridColorMenu::showColumn(const QString& fieldName, bool shown) {
    if (shown)
        hiddenFields_.remove(fieldName.toUpper());
    else
        hiddenFields_.insert(fieldName.toUpper());
    applyHiddenColumns();
}

void GridColorMenu::applyHiddenColumns() {
    const DataSetTableModel& model = grid_.tableModel();
    for (int column = 0; column < model.columnCount(); ++column)
        grid_.setColumnHidden(column,
                              hiddenFields_.contains(model.fieldAt(column)->FieldName().toUpper()));
}

void GridColorMenu::markShownColumns() {
    const QList<QAction*> items = menu_.actions();
    for (qsizetype i = colorCommandCount; i < items.size(); ++i)
        if (items[i]->isCheckable())
            items[i]->setChecked(!hiddenFields_.contains(items[i]->data().toString().toUpper()));
}

} // namespace cnm
