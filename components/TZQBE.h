#pragma once

#include "components/QbeAdditionalFilters.h"
#include "components/QbeCondition.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace cnm {

class QbeGrid;
class TZsCmbCodigo;
class TZsFecha;

// What the button tells the dialog about the query it prepares.
struct QbeDialogSetup {
    QString dateFormat;         // the date format of date expressions
    bool openingWhere = false;  // no condition precedes the user's: the first opens with WHERE
    QString prefix;             // "ALIAS." for a single table with an alias, else empty
    bool permiteFiltro = false; // shows the contract, employee and status pages
    QString queryFolder;        // where the form's saved queries live
};

// The query-by-example dialog: one row per queryable field for the user's expressions, the
// operator chooser and the date button that help write them, the order list, the saved
// queries of the form and, when allowed, the contract, employee and status filters.
class TZQBE : public QDialog {
public:
    explicit TZQBE(QWidget* parent = nullptr);

    // Shows the dialog modally over the given rows and filters. When the user accepts, the
    // rows and filters hold what the user left in them and Consulta the condition text.
    bool Execute(const QbeDialogSetup& setup, QList<QbeFieldEntry>& entries,
                 QbeAdditionalFilters& filters);
    // The condition and order text of the accepted dialog.
    const QString& Consulta() const { return consulta_; }
    // An expression as long as users commonly write: the expression columns show it whole.
    static QString typicalExpression();

    // The parts a test drives.
    QTabWidget& PageControl() const { return *pages_; }
    QbeGrid& StringGrid1() const { return *grid_; }
    TZsCmbCodigo& KsCmbCodigo1() const { return *operators_; }
    TZsFecha& KsFchQBE() const { return *dateButton_; }
    QListWidget& ListBoxO() const { return *orderList_; }
    QRadioButton& RdGrpOrdenAsc() const { return *ascending_; }
    QRadioButton& RdGrpOrdenDesc() const { return *descending_; }
    QListWidget& LstVwConsulta() const { return *history_; }
    QbeGrid& SGAdicContr() const { return *contractGrid_; }
    QbeGrid& SGAdicEmple() const { return *employeeGrid_; }
    QCheckBox& CBAdicContr() const { return *contractSwitch_; }
    QCheckBox& CBAdicEmple() const { return *employeeSwitch_; }
    QCheckBox& statusBox(QChar letter) const;
    QPushButton& BtnAceptar() const { return *acceptButton_; }
    QPushButton& BtnCancelar() const { return *cancelButton_; }
    QPushButton& BtnLimpiar() const { return *clearButton_; }
    QPushButton& BtnOrdenar() const { return *orderButton_; }
    QPushButton& BtnNuevaConsulta() const { return *newQueryButton_; }
    QPushButton& BtnBorrarConsulta() const { return *deleteQueryButton_; }
    QPushButton& BtnAnteriorConsulta() const { return *previousQueryButton_; }
    QPushButton& BtnSiguienteConsulta() const { return *nextQueryButton_; }

    // Takes the size its content asks for within the room, centred in it.
    void fitInto(const QRect& room);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* generalPage();
    QWidget* filterPage(QCheckBox* filterSwitch, QbeGrid* grid);
    QWidget* statusPage();
    void layOut();

    void fillGrid();
    void fillFilters();
    QList<QbeFieldEntry> gridEntries() const;
    QList<QbeColumnFilter> filterValues(const QbeGrid& grid) const;
    QStringList orderEntries() const;
    void setOrderEntries(const QStringList& entries);

    int currentRow() const;
    // The date format shown in an empty date row, which stands for no expression.
    bool isDatePattern(const QString& text) const;
    QString expressionAt(int row) const;
    void setExpressionAt(int row, const QString& expression);
    void writeOperator(int index);
    void writeChosenDate();
    void cellDoubleClicked(int row, int column);

    void addOrderEntry();
    void rewriteOrderDirection();
    void clearQuery();

    void fillHistory();
    void loadQuery(int historyRow);
    void saveNewQuery();
    void deleteQuery();
    void moveInHistory(int step);

    QbeDialogSetup setup_;
    QList<QbeFieldEntry> entries_;
    QbeAdditionalFilters filters_;
    QString consulta_;
    // The operator the chooser wrote last, and where, so that going through the list replaces
    // it rather than piling operators up.
    int operatorRow_ = -1;
    QString operatorWritten_;

    QTabWidget* pages_;
    QbeGrid* grid_;
    TZsCmbCodigo* operators_;
    TZsFecha* dateButton_;
    QListWidget* orderList_;
    QRadioButton* ascending_;
    QRadioButton* descending_;
    QPushButton* orderButton_;
    QListWidget* history_;
    QPushButton* newQueryButton_;
    QPushButton* deleteQueryButton_;
    QPushButton* previousQueryButton_;
    QPushButton* nextQueryButton_;
    QCheckBox* contractSwitch_;
    QbeGrid* contractGrid_;
    QCheckBox* employeeSwitch_;
    QbeGrid* employeeGrid_;
    QList<QCheckBox*> statusBoxes_;
    QPushButton* clearButton_;
    QPushButton* acceptButton_;
    QPushButton* cancelButton_;
    QWidget* contractPage_ = nullptr;
    QWidget* employeePage_ = nullptr;
    QWidget* statusPage_ = nullptr;
};

} // namespace cnm
