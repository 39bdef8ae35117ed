#pragma once

#include "components/GridCellColors.h"
#include "components/RelatedProgramRunner.h"
#include "platform/ui/DataSetTableModel.h"

#include <QHash>
#include <QPointer>
#include <QTableView>

class QLineEdit;

namespace cnm {

class GridCellDelegate;
class GridTitleHeader;
class Variant;

// The suite's data grid: the records of its data source with alternating row colours, the
// current record's row in the focus colour, an indicator column, and column titles that link
// to related programs. The current cell follows the dataset's current record and the other way
// round; the keyboard moves it like any table.
class TZuveraDBgrid : public QTableView {
public:
    explicit TZuveraDBgrid(QWidget* parent = nullptr);
    ~TZuveraDBgrid() override;

    cnm::DataSource* DataSource() const { return model_.DataSource(); }
    void setDataSource(cnm::DataSource* dataSource);
    DataSetTableModel& tableModel() { return model_; }
    const DataSetTableModel& tableModel() const { return model_; }

    QColor ColorFilaA() const { return colors_.rowA; }
    void setColorFilaA(const QColor& color);
    QColor ColorFilaB() const { return colors_.rowB; }
    void setColorFilaB(const QColor& color);
    QColor ColorFoco() const { return colors_.focus; }
    void setColorFoco(const QColor& color);

    // "A", "B" or "F" sets ColorFilaA, ColorFilaB or ColorFoco to pColor; "G" resets: with
    // pBoDefault both row colours become the tooltip background, otherwise the three defaults
    // return.
    void EstablecerColores(bool pBoDefault, QChar pChItem, const Variant& pColor);

    // A column's own colour (invalid: the grid's); one of the four kept colours shows in every
    // row of the column.
    QColor columnColor(const QString& fieldName) const;
    void setColumnColor(const QString& fieldName, const QColor& color);

    // Links the fields' columns to the programs or addresses at the paths, when there are as
    // many paths as fields.
    void CrearVinculos(const QStringList& fields, const QStringList& paths);
    bool linked() const { return linked_; }
    // Runs the link of a column on the current record, reporting a failure through the dialogs.
    void runLink(int column);

    GridTitleHeader& titleHeader() const { return *titles_; }
    // The colours a cell is painted with.
    CellColors cellColorsAt(const QModelIndex& index) const;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // Letters typed in a cell that cannot be edited stay there: the grid does not jump to
    // another record whose text begins with them, as a plain Qt view would.
    void keyboardSearch(const QString& search) override;

private:
    QString linkPath(const QString& fieldName) const;
    void followRecord(int row);
    void fitColumns();
    int widthFor(const Field& field) const;
    bool beginEditing(const QModelIndex& index);
    void commitEditor(QLineEdit& editor, const QModelIndex& index);
    void writePendingInput();
    GridRowColors defaultColors() const;

    DataSetTableModel model_;
    GridCellDelegate* delegate_;
    GridTitleHeader* titles_;
    GridRowColors colors_;
    QHash<QString, QColor> columnColors_; // by upper-case field name
    QHash<QString, QString> links_;       // path by upper-case field name
    bool linked_ = false;
    RelatedProgramRunner runner_;

    QPointer<QLineEdit> editor_;
    bool following_ = false;
    bool committing_ = false;
    bool refused_ = false; // the editor's text was refused: it stays open to be mended
    QString refusedText_;
};

} // namespace cnm
