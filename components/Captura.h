#pragma once

#include "platform/DataSource.h"
#include "platform/StringList.h"
#include "remote/SClientDataSet.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace cnm {

class SDCOMConnection;
class TZNavegador;
class TZPField;
class TZSDBQbe;
class TZsCmbCodigo;
class TZuveraDBgrid;

// The shared list-of-values dialog: runs the statement of a TZPField, lets the user narrow
// the rows (incremental search on one column, search by value, query by example) and copies
// the chosen row's columns into the fields of the form's record.
class TCaptura : public QDialog {
public:
    explicit TCaptura(QWidget* parent = nullptr);
    ~TCaptura() override;

    // Runs the dialog; true when the user accepted a row (Aceptar, Enter or a double click).
    bool CapturarValores(SDCOMConnection* Servidor, DataSet* destination, const StringList& SQL,
                         const QString& Titulo, const StringList& Titulos, StringList& Valores,
                         const StringList& Destino, const StringList& Variables);

    // The parts a caller or a test drives.
    SClientDataSet& CdsTmp() { return cdsTmp_; }
    TZsCmbCodigo& CmbCampos() const { return *cmbCampos_; }
    QLineEdit& edtBusqueda() const { return *edtBusqueda_; }
    QLineEdit& edtValor() const { return *edtValor_; }
    QToolButton& SpeedButton1() const { return *speedButton1_; }
    TZSDBQbe& ZSDBQbe1() const { return *zsdbQbe1_; }
    TZuveraDBgrid& DBGrid1() const { return *dbGrid1_; }
    QPushButton& BitBtnAceptar() const { return *bitBtnAceptar_; }
    QPushButton& BitBtnCancelar() const { return *bitBtn2_; }
    QLabel& LblVersion() const { return *lblVersion_; }

    // The button of the current call, read for LookUpField.
    TZPField* currentButton = nullptr;
    // Run the statement at once on show (else the query by example comes first).
    bool FBoAbrir = true;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openColumnsOnly();
    void openRows();
    void afterOpen();
    void fillColumns();
    void incrementalSearch(const QString& text);
    void searchByValue();
    void BitBtnAceptarClick();
    void gridDoubleClicked();

    StringList FValores;
    StringList FVariables;
    StringList FDestino;
    DataSet* FDataSet = nullptr;
    QStringList baseStatement_;
    QStringList titles_;
    bool acceptedByDoubleClick_ = false;
    QString lastSearchText_;
    bool revertingSearch_ = false;

    SClientDataSet cdsTmp_;
    cnm::DataSource datos1_;
    TZsCmbCodigo* cmbCampos_;
    QLineEdit* edtBusqueda_;
    QLineEdit* edtValor_;
    QToolButton* speedButton1_;
    TZSDBQbe* zsdbQbe1_;
    TZuveraDBgrid* dbGrid1_;
    TZNavegador* zNavegador1_;
    QPushButton* bitBtnAceptar_;
    QPushButton* bitBtn2_;
    QPushButton* bitBtn3_;
    QLabel* lblVersion_;
};

// The module's list-of-values dialog, set by the entry export.
extern TCaptura* Captura;

// Shows the shared dialog with the button's configuration; true when a row was accepted.
bool MostrarListaValores(TZPField& button);

} // namespace cnm
