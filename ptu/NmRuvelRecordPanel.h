#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace cnm {

class DataSource;
class DBDisplayEdit;
class DBEdit;
class DBRadioGroup;
class TZPField;
class TZsFecha;

// The record panel of the PTU form: every field of a PTU record with its label, bound to the
// form's data source.
//
// Labels and what they name (the Alt letter in brackets; the form's menus keep A, E, V, P, H):
//   LBL1  DBEdit1  ANO_PROC        "Año del Proceso" (R)
//   LBL2  DBEdit2  COD_EMPL        "Identificación" (I)
//   LBL3  DBEdit3  DtfNomEmpleado  "Nombres"
//   LBL13 DBEdit13 DtfApeEmpleado  "Apellidos"
//   LBL4  DBEdit4  NRO_CONT        "Nro. Contrato" (N)
//   LblSalAnua  DBEdtSAL_ANUA  SAL_ANUA  "Salario Anual" (S)
//   LBL6  DBEdit6  DIA_LABO        "Dias Laborados" (D)
//   LblDiaNola  DBEdtDIA_NOLA  DIA_NOLA  "Dias no Laborados" (B)
//   LBL7  DBEdit7  FAC_DIAS        "Factor Dias" (F)
//   LBL8  DBEdit8  PTU_DIAS        "PTU Por Dias" (U)
//   LblFacSala  DBEdtFAC_SALA  FAC_SALA  "Factor Salarios" (C)
//   LBL10 DBEdit10 PTU_SALA        "PTU Por Salarios" (O)
//   LBL11 DBEdit11 DtfTotalPtu     "Total PTU"
//   lblFecPago  DBEdtFecPago   FEC_PAGO  "Fecha de Pago" (G)
//   lblSecLiqu  dbedtSecLiqu   SEC_LIQU  "Secuencial Liquidación" (Q)
//   DbrgTipLiqu  TIP_LIQU  its own caption "Tipo Liquidación" (T)
//   DbrgEstLiqu  EST_LIQU  its own caption "Estado Liquidación" (L)
//   LBL5, LBL9, LBL12  the headings of the three parts: "Empleado", "Liquidación", "Montos"
// The names, the surnames and the total are shown only, so they take no focus and no letter.
class NmRuvelRecordPanel : public QWidget {
public:
    explicit NmRuvelRecordPanel(DataSource& source, QWidget* parent = nullptr);

    // The controls by the suite's names, so that the form configures them (country captions,
    // rights, visibility).
    DBEdit *DBEdit1, *DBEdit2, *DBEdit4, *DBEdtSAL_ANUA, *DBEdit6, *DBEdtDIA_NOLA, *DBEdit7,
        *DBEdit8, *DBEdtFAC_SALA, *DBEdit10, *DBEdtFecPago, *dbedtSecLiqu;
    DBDisplayEdit *DBEdit3, *DBEdit13, *DBEdit11;
    TZsFecha* KsFecPago;
    DBRadioGroup *DbrgTipLiqu, *DbrgEstLiqu;
    // Their Servidor is the form's connection, set by the form.
    TZPField *KPFEmpleado, *KPFAnoProceso;
    // Hidden: the form connects its server report to it.
    QPushButton* Button1;
    QLabel *LBL1, *LBL2, *LBL3, *LBL4, *LBL5, *LBL6, *LBL7, *LBL8, *LBL9, *LBL10, *LBL11, *LBL12,
        *LBL13, *LblSalAnua, *LblFacSala, *LblDiaNola, *lblFecPago, *lblSecLiqu;

    // Every control that changes the record, in tab order: what the user's rights enable.
    QList<QWidget*> editors() const;

    // The lookups of the employee and of the process year. They run only while the record is
    // inserted or edited: the button gets the list's statement for the session company and
    // shows the shared list of values.
    void KPFEmpleadoClick();
    void KPFAnoProcesoClick();

private:
    template <class Control> Control* bind(Control* control, const char* name, const char* field);
    QLabel* label(const char* name, const QString& caption, QWidget* buddy);
    QLabel* heading(const char* name, const QString& caption);
    DBRadioGroup* choices(const char* name, const char* field, const QString& caption,
                          const QStringList& items, const QStringList& values, int columns);
    void configureLookups();
    void sizeEdits();
    void layOut();
    void showList(TZPField& button, const QString& statement);

    DataSource& source_;
};

} // namespace cnm
