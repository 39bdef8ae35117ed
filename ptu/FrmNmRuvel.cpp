#include "ptu/FrmNmRuvel.h"

#include "components/TZInfoAyuda.h"
#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZPField.h"
#include "forms/master/GridColorMenu.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/ui/BoundControl.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/DtmReporte.h"
#include "ptu/FrmReporte.h"
#include "ptu/NmRuvelRecordPanel.h"
#include "ptu/PtuReportFilling.h"
#include "remote/RemoteCall.h"
#include "reports/ptu/PtuReportTemplates.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace cnm {

TFrmNmRuvel* FrmNmRuvel = nullptr;

namespace {

const QString programName = QStringLiteral("ZNmRuvel");

// A new caption keeps the Alt letter of the old one where it has that letter.
QString withShortcutOf(const QString& old, const QString& caption) {
    // Going from "Fa&ctor Salarios" to "Factor de Ingresos", the marker is at 2 and the letter c
    // is found at 2 of the new text, which gives "Fa&ctor de Ingresos".
    const qsizetype marker = old.indexOf(u'&');
    // The second test keeps old[marker + 1] inside the string when the marker is the last
    // character.
    if (marker < 0 || marker + 1 >= old.size())
        return caption;
    // The first match in either case wins. "&Salario Anual" replaced by "Total Remuneración" finds
    // no s, so that caption carries no marker.
    const qsizetype letter = caption.indexOf(old[marker + 1], 0, Qt::CaseInsensitive);
    return letter < 0 ? caption : QString(caption).insert(letter, u'&');
}
// Compared with PAI_EMPR of the selected company to choose between the two sets of captions.
constexpr int peruvianCountry = 6;

// The process's currency text replaced for a scope, and given back however the scope ends.
class CurrencyTextSwap {
public:
    explicit CurrencyTextSwap(const QString& currency) : saved_(formatSettings().currencyString) {
        formatSettings().currencyString = currency;
    }
    ~CurrencyTextSwap() { formatSettings().currencyString = saved_; }
    CurrencyTextSwap(const CurrencyTextSwap&) = delete;
    CurrencyTextSwap& operator=(const CurrencyTextSwap&) = delete;

private:
    QString saved_;
};

// A field of the selected company; Null for all companies at once.
Variant companyValue(const ClientDataSet& company, const char* field) {
    if (!company.Active() || company.IsEmpty())
        return Variant::null();
    return company.FieldByName(QString::fromLatin1(field)).Value();
}

} // namespace

TFrmNmRuvel::TFrmNmRuvel(QWidget* parent) : TfrmFormaMaestro(parent) {
    setObjectName(QStringLiteral("FrmNmRuvel"));
    setWindowTitle(QStringLiteral("NM : GESTION Y ADMON. DE REC. HUMANOS - Nómina - "
                                  "Participación de los trabajadores en las utilidades."));
    ProgramName = programName;

    Imprimir1 = Archivo1->addAction(QStringLiteral("&Imprimir"));
    Imprimir1->setObjectName(QStringLiteral("Imprimir1"));
    Imprimir3 = Archivo1->addAction(QStringLiteral("&Vista Preliminar"));
    Imprimir3->setObjectName(QStringLiteral("Imprimir3"));
    PrepararPgina1 = Archivo1->addAction(QStringLiteral("P&reparar Página"));
    PrepararPgina1->setObjectName(QStringLiteral("PrepararPgina1"));
    EnviarCorreo1 = Archivo1->addAction(QStringLiteral("Enviar &Correo"));
    EnviarCorreo1->setObjectName(QStringLiteral("EnviarCorreo1"));

    DBQbe1->SQLUpperCase = true;
    DBQbe1->ExcluirCampos = {QStringLiteral("CAS_CONT"), QStringLiteral("ADJ_GUID")};
    DBQbe1->FormClassName = QStringLiteral("TFrmNmRuvel");

    Pnl1 = new NmRuvelRecordPanel(dtsFrm, ScBFrm);
    ScBFrm->setWidget(Pnl1);
    connect(Pnl1->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectReportCommands();

    ZInfoAyuda = new TZInfoAyuda(this);
    ZInfoAyuda->setObjectName(QStringLiteral("ZInfoAyuda"));
    ZInfoAyuda->setDataSource(&dtsFrm);

    // The data module, made first, reads through this form's connection.
    if (DtmNmRuvel) {
        DtmNmRuvel->bind(dataModuleContext());
        dtsFrm.setDataSet(&DtmNmRuvel->QryNmRuvel);
        DBQbe1->setDataSet(&DtmNmRuvel->QryNmRuvel);
        configureGrid();
    }
}

// Sets the columns in display order. configureEditor looks a column up by the same field name, so
// a field left out here has no column to show or hide.
void TFrmNmRuvel::configureGrid() {
    DBGFrm->tableModel().setColumnFields(
        {QStringLiteral("ANO_PROC"), QStringLiteral("COD_EMPL"), QStringLiteral("DtfNomEmpleado"),
         QStringLiteral("DtfApeEmpleado"), QStringLiteral("NRO_CONT"), QStringLiteral("SAL_ANUA"),
         QStringLiteral("DIA_LABO"), QStringLiteral("DIA_NOLA"), QStringLiteral("FAC_DIAS"),
         QStringLiteral("PTU_DIAS"), QStringLiteral("FAC_SALA"), QStringLiteral("PTU_SALA"),
         QStringLiteral("DtfTotalPtu"), QStringLiteral("FEC_PAGO"), QStringLiteral("TIP_LIQU"),
         QStringLiteral("SEC_LIQU"), QStringLiteral("EST_LIQU")});
}

void TFrmNmRuvel::connectReportCommands() {
    const auto command = [this](ReportCommand which) {
        return [this, which] { GenerarReporte(which); };
    };
    registerReportCommand(Imprimir1, command(ReportCommand::Print));
    registerReportCommand(spbReporte, command(ReportCommand::Print));
    registerReportCommand(Imprimir3, command(ReportCommand::Preview));
    registerReportCommand(spbPreview, command(ReportCommand::Preview));
    registerReportCommand(PrepararPgina1, command(ReportCommand::PageSetUp));
}

void TFrmNmRuvel::FormCreate(const FormSession& session) {
    TfrmFormaMaestro::FormCreate(session, ModuleServerIdentity());
    // Owned by the form, so that translating the form translates the reports' texts too; the
    // start-up's translation came before it.
    DtmReporte = new TDtmReporte(this);
    Traducir(static_cast<QObject&>(*DtmReporte));
}

// The company's row is reopened before AjustarForma and readCompanyCurrency, because both read it.
// With the order reversed they would work from the previous company.
void TFrmNmRuvel::cmbEmpresaChange() {
    TfrmFormaMaestro::cmbEmpresaChange();
    ClientDataSet& company = DtmNmRuvel->QryGnEmpre;
    company.Close();
    company.Params()
        .ParamByName(QStringLiteral("PSM_COD_EMPR"))
        .setValue(Variant::fromSmallint(static_cast<qint16>(SessionCompany())));
    company.Open();
    configureRelatedPrograms();
    AjustarForma();
    readCompanyCurrency();
}

// Fetches the paths of three programs in one call and links a label to each. The reply is matched
// by position, so the labels must follow the order of the names in the request: contract,
// employee, year.
void TFrmNmRuvel::configureRelatedPrograms() {
    const QString letter = rights().type.isNull() ? QString() : QString(rights().type);
    Variant programs = VarArrayOf({QStringLiteral("\"ZNmContr\",\"ZBiEmple\",\"ZNmPaptu\"")});
    // Parts are separated by spaces except the last: the rights letter follows the company number
    // directly, so company 12 with letter A ends in "12A". A null type adds nothing.
    const QString parameters =
        CodiUsua() + u' ' + session().password + u' ' + QString::number(SessionCompany()) + letter;
    QString type = letter;
    QString user = CodiUsua();
    Variant reply;
    DCOMCnction.appServer().BuscarPathProgramaArreglo(programs, parameters, type, user, reply);
    const QStringList paths = ValOfVarArray(reply, 0, QString()).toString().split(u',');

    const QList<QLabel*> labels{Pnl1->LBL4, Pnl1->LBL2, Pnl1->LBL1};
    // value(i) gives an empty string beyond the end of the list, so a short reply still leaves
    // each label configured.
    for (qsizetype i = 0; i < labels.size(); ++i)
        ZInfoAyuda->GenerarInfoLabels(labels[i], paths.value(i).trimmed(), 0, parameters);
    ZInfoAyuda->CrearLlavesInformacion(QStringLiteral("COD_EMPL;NRO_CONT"),
                                       QStringLiteral("COD_EMPL;NRO_CONT"), Pnl1->LBL4);
    ZInfoAyuda->CrearLlavesInformacion(QStringLiteral("COD_EMPL"), QStringLiteral("COD_EMPL"),
                                       Pnl1->LBL2);
    // The year is the one key whose two names differ: ANO_EJER in the parameters table, ANO_PROC
    // in this record.
    ZInfoAyuda->CrearLlavesInformacion(QStringLiteral("ANO_EJER"), QStringLiteral("ANO_PROC"),
                                       Pnl1->LBL1);
}

void TFrmNmRuvel::AjustarForma() {
    const ClientDataSet& company = DtmNmRuvel->QryGnEmpre;
    // A closed or empty company dataset counts as not Peru, and the order of the tests keeps the
    // field from being read without a row.
    const bool peru =
        company.Active() && !company.IsEmpty() &&
        company.FieldByName(QStringLiteral("PAI_EMPR")).AsInteger() == peruvianCountry;
    // Both countries pass a text, so leaving a Peruvian company puts the general captions back.
    ConfigCampo(Pnl1->LblSalAnua,
                peru ? QStringLiteral("Total Remuneración") : QStringLiteral("Salario Anual"),
                true);
    ConfigCampo(Pnl1->LblFacSala,
                peru ? QStringLiteral("Factor de Ingresos") : QStringLiteral("Factor Salarios"),
                true);

    // The query by example offers the fields of the whole table again. A new statement closes
    // the records: they open again on the one they had, so the grid stays ready for an insert.
    SClientDataSet& records = DtmNmRuvel->QryNmRuvel;
    // Statement and open state are saved before the change, since Active() would no longer tell
    // whether the records had been open.
    const QString statement = records.CommandText();
    const bool active = records.Active();
    records.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL"));
    // Must run between the two statement changes, while the command text still selects the whole
    // table.
    DBQbe1->Inicializar(Auditor());
    records.setCommandText(statement);
    if (active)
        records.Open();
    GenerarListaCamposGrilla();
}

// A label also passes the text and visibility on to its buddy, so naming the label is enough to
// treat the pair. Null, non-widget and foreign components are ignored, and an empty text keeps the
// present caption.
void TFrmNmRuvel::ConfigCampo(QObject* pComponente, const QString& pStTexto, bool pBoVisible) {
    if (!pComponente || !isAncestorOf(qobject_cast<QWidget*>(pComponente)))
        return;
    if (auto* label = qobject_cast<QLabel*>(pComponente)) {
        configureEditor(label->buddy(), pStTexto, pBoVisible);
        label->setVisible(pBoVisible);
        if (!pStTexto.isEmpty())
            label->setText(withShortcutOf(label->text(), pStTexto));
        return;
    }
    if (auto* button = dynamic_cast<TZPField*>(pComponente)) {
        button->setVisible(pBoVisible);
        return;
    }
    configureEditor(qobject_cast<QWidget*>(pComponente), pStTexto, pBoVisible);
}

// A null buddy or a widget without a field fails the cast and is left untouched.
void TFrmNmRuvel::configureEditor(QWidget* editor, const QString& text, bool visible) {
    auto* bound = dynamic_cast<BoundControl*>(editor);
    if (!bound)
        return;
    editor->setVisible(visible);
    Field* field = DtmNmRuvel->QryNmRuvel.FindField(bound->DataField());
    if (!field)
        return;
    if (!text.isEmpty())
        field->setDisplayLabel(text);
    field->setVisible(visible);
    // A hidden field is never offered by the query by example; showing it again leaves the
    // exclusions as designed.
    const QString name = field->FieldName().trimmed().toUpper();
    if (!visible && !DBQbe1->ExcluirCampos.contains(name, Qt::CaseInsensitive))
        DBQbe1->ExcluirCampos.append(name);
    const int column = DBGFrm->tableModel().columnOf(name);
    if (column >= 0)
        DBGFrm->setColumnHidden(column, !visible);
}

// Columns are set before the menu is rebuilt, because its items depend on which columns are
// visible.
void TFrmNmRuvel::GenerarListaCamposGrilla() {
    const DataSetTableModel& model = DBGFrm->tableModel();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (const Field* field = model.fieldAt(column))
            DBGFrm->setColumnHidden(column, !field->Visible());
    }
    gridColorMenu().rebuildColumnItems();
}

void TFrmNmRuvel::KPFEmpleadoClick() {
    Pnl1->KPFEmpleadoClick();
}

void TFrmNmRuvel::KPFAnoProcesoClick() {
    Pnl1->KPFAnoProcesoClick();
}

// Falls back to the currency string of the format settings when there is no company row, no
// currency row or only a blank symbol.
void TFrmNmRuvel::readCompanyCurrency() {
    const ClientDataSet& company = DtmNmRuvel->QryGnEmpre;
    ClientDataSet& currency = DtmNmRuvel->QryGnMoned;
    currency.Close();
    QString symbol;
    // All companies at once have no currency of their own.
    if (company.Active() && !company.IsEmpty()) {
        currency.Params()
            .ParamByName(QStringLiteral("P_COD_MONE"))
            .setValue(company.FieldByName(QStringLiteral("COD_MONE")).Value());
        currency.Open();
        if (!currency.IsEmpty())
            symbol = currency.FieldByName(QStringLiteral("SIM_MONE")).AsString().trimmed();
    }
    DtmNmRuvel->SimboloMoneda = symbol.isEmpty() ? formatSettings().currencyString : symbol;
}

void TFrmNmRuvel::Button1Click() {
    const DataSet& records = DtmNmRuvel->QryNmRuvel;
    // The server reads these by position. The employee code goes as a double, which holds twelve
    // digits exactly.
    Variant request =
        VarArrayOf({SessionCompany(), records.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(),
                    records.FieldByName(QStringLiteral("NRO_CONT")).Value(),
                    records.FieldByName(QStringLiteral("ANO_PROC")).Value()});
    Variant reply;
    QString error;
    // A result of 1 means failure, and the text the call left in error becomes the exception.
    if (DCOMCnction.appServer().GenerarReporteWeb(request, reply, error) == 1)
        throw Exception(error);
}

void TFrmNmRuvel::GenerarReporte(ReportCommand command) {
    if (!DtmReporte)
        throw Exception(QStringLiteral("The PTU form has not started"));
    TDtmReporte& reports = *DtmReporte;
    reports.gStCodiUsua = CodiUsua();
    reports.gInCodEmpr = SessionCompany();
    reports.QryNmVarig = &DtmNmRuvel->QryNmVarig;
    reports.QryNmContr = &DtmNmRuvel->QryNmContr;
    reports.QryBiCargo2 = &DtmNmRuvel->QryBiCargo2;
    reports.QryGnEmpre = &DtmNmRuvel->QryGnEmpre;
    reports.EmptyTables();
    fillPtuReportTables(DtmNmRuvel->QryNmRuvel, CdsTemporal, reports);
    DtmNmRuvel->LeerImagen(reports.CdsFirma);

    const ClientDataSet& company = DtmNmRuvel->QryGnEmpre;
    const ReportTemplate* report = &reports.frxRNmRuvel;
    const Variant country = companyValue(company, "PAI_EMPR");
    if (!country.isEmptyOrNull() && country.toInt() == peruvianCountry) {
        TFrmReporte menu(this);
        if (menu.exec() != QDialog::Accepted)
            return;
        setStatementIdentification(reports.RptNmRuvelPeru2,
                                   VarToStr(companyValue(company, "IDE_ALNU")).trimmed() ==
                                       QStringLiteral("S"));
        // The menu offers only the preview for now: the e-mailing run comes with its own form.
        if (menu.reporte() != TFrmReporte::Reporte::Preliminar)
            return;
        report = &reports.RptNmRuvelPeru2;
    }

    const CurrencyTextSwap currency(DtmNmRuvel->SimboloMoneda);
    switch (command) {
    case ReportCommand::Preview:
        reports.preview(*report, this);
        break;
    case ReportCommand::Print:
        reports.print(*report);
        break;
    case ReportCommand::PageSetUp:
        reports.setUpPrinter(this);
        break;
    }
}

} // namespace cnm
