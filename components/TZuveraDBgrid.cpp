/*
 * Shows a dataset's records as an editable table in which the current row and the current record
 * follow each other. The model reports record moves to followRecord, and currentChanged passes the
 * user's moves to the model, with following_ keeping one from setting off the other. Typed text
 * goes from the editor through commitEditor to the model; a refused text keeps the editor open and
 * the record in place until it is mended or cancelled. The headers and the delegate reach the grid
 * through callbacks set in the constructor and cleared in the destructor.
 */
#include "components/TZuveraDBgrid.h"

#include "components/GridCellDelegate.h"
#include "components/GridTitleHeader.h"
#include "components/LinkCondition.h"
#include "components/RecordIndicatorHeader.h"
#include "platform/Variant.h"
#include "platform/ui/FieldText.h"
#include "platform/ui/ReportErrors.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QToolTip>

namespace cnm {

TZuveraDBgrid::TZuveraDBgrid(QWidget* parent)
    : QTableView(parent), delegate_(new GridCellDelegate(this)), titles_(new GridTitleHeader(this)),
      colors_(defaultColors()) {
    setHorizontalHeader(titles_);
    setVerticalHeader(new RecordIndicatorHeader(this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setItemDelegate(delegate_);
    // The current record shows in the focus colour; nothing else is ever selected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setModel(&model_);

    model_.onCurrentRowChanged = [this](int row) { followRecord(row); };
    model_.onUpdateData = [this] { writePendingInput(); };
    // Connected after setModel, so the view and its headers have handled the reset, and have their
    // new columns, before the widths are set.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    titles_->isLinked = [this](int section) {
        const Field* field = model_.fieldAt(section);
        return field && links_.contains(field->FieldName().toUpper());
    };
    titles_->onLinkPressed = [this](int section) { runLink(section); };
    delegate_->colorsOf = [this](const QModelIndex& index) { return cellColorsAt(index); };
    delegate_->beginEditing = [this](const QModelIndex& index) { return beginEditing(index); };
    // Remembered so that writePendingInput can read the text and currentChanged can give the focus
    // back.
    delegate_->editorOpened = [this](QLineEdit& editor) { editor_ = &editor; };
    delegate_->commit = [this](QLineEdit& editor, const QModelIndex& index) {
        commitEditor(editor, index);
    };
}

TZuveraDBgrid::~TZuveraDBgrid() {
    // Editors and headers go after this part of the grid: nothing may call back into it.
    delegate_->colorsOf = nullptr;
    delegate_->beginEditing = nullptr;
    delegate_->editorOpened = nullptr;
    delegate_->commit = nullptr;
    titles_->isLinked = nullptr;
    titles_->onLinkPressed = nullptr;
    model_.onCurrentRowChanged = nullptr;
    model_.onUpdateData = nullptr;
    // The model is a member and is destroyed before the QTableView base, so the view must let go
    // of it first.
    setModel(nullptr);
}

void TZuveraDBgrid::setDataSource(cnm::DataSource* dataSource) {
    model_.setDataSource(dataSource);
}

GridRowColors TZuveraDBgrid::defaultColors() const {
    return {QColor(Qt::white), QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase),
            palette().color(QPalette::Highlight)};
}

void TZuveraDBgrid::setColorFilaA(const QColor& color) {
    colors_.rowA = color;
    viewport()->update();
}

void TZuveraDBgrid::setColorFilaB(const QColor& color) {
    colors_.rowB = color;
    viewport()->update();
}

void TZuveraDBgrid::setColorFoco(const QColor& color) {
    colors_.focus = color;
    viewport()->update();
}

// A, B and F each set one colour from pColor. G ignores pColor: with pBoDefault both row colours
// become the default of row B and the focus colour stays, otherwise all three return to their
// defaults. Another letter changes no colour.
void TZuveraDBgrid::EstablecerColores(bool pBoDefault, QChar pChItem, const Variant& pColor) {
    switch (pChItem.unicode()) {
    case u'A':
        colors_.rowA = colorOf(pColor);
        break;
    case u'B':
        colors_.rowB = colorOf(pColor);
        break;
    case u'F':
        colors_.focus = colorOf(pColor);
        break;
    case u'G':
        if (pBoDefault) {
            colors_.rowA = colors_.rowB = defaultColors().rowB;
        } else {
            colors_ = defaultColors();
        }
        break;
    default:
        break;
    }
    viewport()->update();
}

// A column without a colour of its own gives an invalid QColor, the same value cellColorsAt passes
// when there is no field.
QColor TZuveraDBgrid::columnColor(const QString& fieldName) const {
    return columnColors_.value(fieldName.toUpper());
}

void TZuveraDBgrid::setColumnColor(const QString& fieldName, const QColor& color) {
    columnColors_.insert(fieldName.toUpper(), color);
    viewport()->update();
}

CellColors TZuveraDBgrid::cellColorsAt(const QModelIndex& index) const {
    const Field* field = model_.fieldAt(index.column());
    return cellColors(colors_, palette(), index.row() == model_.currentRow(), index.row() + 1,
                      field ? columnColor(field->FieldName()) : QColor());
}

// Names and paths pair by position, and lists of different length leave the present links as they
// are. Names are trimmed and stored in upper case, the form in which the lookups ask for them; of
// a repeated name the last path stays.
void TZuveraDBgrid::CrearVinculos(const QStringList& fields, const QStringList& paths) {
    if (fields.size() != paths.size())
        return;
    links_.clear();
    for (qsizetype i = 0; i < fields.size(); ++i)
        links_.insert(fields[i].trimmed().toUpper(), paths[i]);
    linked_ = true;
    titles_->setShowsLinks(true);
}

QString TZuveraDBgrid::linkPath(const QString& fieldName) const {
    return links_.value(fieldName.toUpper());
}

void TZuveraDBgrid::runLink(int column) {
    const Field* field = model_.fieldAt(column);
    if (!linked_ || !field || model_.currentRow() < 0 ||
        !links_.contains(field->FieldName().toUpper()))
        return;
    reportErrors([&] {
        runner_.run(linkPath(field->FieldName()), linkCondition(field->FieldName(), *field));
    });
}

// The current record and the current row follow each other.

void TZuveraDBgrid::followRecord(int row) {
    // setCurrentIndex calls currentChanged before it returns; the flag makes that call stop short
    // of moving the record again. The rollback restores the old value on every way out.
    const QScopedValueRollback following(following_, true);
    if (row < 0) {
        selectionModel()->clearCurrentIndex();
    } else {
        // Keeps the user's column. Without a current cell the column is -1, which becomes 0.
        const QModelIndex target = model_.index(row, std::max(0, currentIndex().column()));
        // NoUpdate moves the current cell without selecting anything.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        scrollTo(target);
    }
    viewport()->update();
}

void TZuveraDBgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    viewport()->update();
    if (following_ || !current.isValid())
        return;
    if (refused_) {
        // The editor keeps a text to mend: the record stays, and the editor the focus.
        followRecord(previous.row());
        if (editor_)
            editor_->setFocus();
        return;
    }
    // A move within the same row changes only the column, so the record is left alone.
    if (current.row() != model_.currentRow())
        model_.setCurrentRow(current.row());
}

// Editing.

bool TZuveraDBgrid::beginEditing(const QModelIndex& index) {
    // The record moves to the cell's row first, because Edit works on the current record. A cell
    // that is not editable stops the test before the record moves.
    if (!model_.flags(index).testFlag(Qt::ItemIsEditable) || !model_.setCurrentRow(index.row()))
        return false;
    // Stays false when Edit throws: reportErrors shows the error and the editor does not open.
    bool editing = false;
    reportErrors([&] { editing = model_.Edit(); });
    return editing;
}

void TZuveraDBgrid::commitEditor(QLineEdit& editor, const QModelIndex& index) {
    // A message box of the commit takes the focus from the editor, which commits again; and
    // leaving the cell commits more than once: a refused text is reported once.
    if (committing_ || (refused_ && editor.text() == refusedText_))
        return;
    const QScopedValueRollback committing(committing_, true);
    // The refused text is kept for comparison: if "12x" is refused, committing "12x" again returns
    // early, while "12" is tried anew.
    refused_ = !model_.setData(index, editor.text(), Qt::EditRole);
    refusedText_ = refused_ ? editor.text() : QString();
    // An accepted text is no longer pending, so writePendingInput passes over it.
    if (!refused_)
        editor.setModified(false);
}

void TZuveraDBgrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // While a text is refused, only the hint that reverts the edit closes the editor.
    if (refused_ && hint != QAbstractItemDelegate::RevertModelCache) {
        editor->setFocus();
        return;
    }
    // Must be cleared once the editor goes, or currentChanged would keep sending the user back to
    // the old row.
    refused_ = false;
    refusedText_.clear();
    QTableView::closeEditor(editor, hint);
}

// Before the dataset posts, a text still in the editor goes into its field; a refused one
// refuses the post.
void TZuveraDBgrid::writePendingInput() {
    if (!editor_ || !editor_->isModified())
        return;
    const QModelIndex index = currentIndex();
    Field* field = model_.fieldAt(index.column());
    // The text belongs to the row being edited; if the record is another one, writing it would
    // change the wrong record.
    if (!field || index.row() != model_.currentRow())
        return;
    // Written straight to the field, without reportErrors, so an exception reaches the caller. The
    // text then still counts as modified.
    assignFieldText(*field, editor_->text());
    editor_->setModified(false);
}

void TZuveraDBgrid::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the editor first, then cancels the record's edit.
    if (event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState &&
        model_.Editing()) {
        reportErrors([this] { model_.DataSet()->Cancel(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Left empty so that typing does not jump to a matching row, as the base class would, and move the
// record with it.
void TZuveraDBgrid::keyboardSearch(const QString&) {}

// Columns as wide as their fields' texts and titles.

int TZuveraDBgrid::widthFor(const Field& field) const {
    int characters = 10;
    if (isTextType(field.DataType()))
        characters = std::clamp(field.Size(), 4, 30);
    else if (isNumericType(field.DataType()))
        characters = field.DisplayFormat().isEmpty() ? 10 : 14;
    else if (isDateTimeType(field.DataType()))
        characters = field.DataType() == FieldType::DateTime ? 16 : 10;
    QFont bold = font();
    bold.setBold(true);
    const int text = fontMetrics().horizontalAdvance(QString(characters, u'0'));
    const int title = QFontMetrics(bold).horizontalAdvance(field.DisplayLabel());
    return std::max(text, title) + 12;
}

// Dereferences the field of each column, so the model must have a field for every column it
// counts.
void TZuveraDBgrid::fitColumns() {
    for (int column = 0; column < model_.columnCount(); ++column)
        setColumnWidth(column, widthFor(*model_.fieldAt(column)));
}

} // namespace cnm
