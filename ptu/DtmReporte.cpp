#include "ptu/DtmReporte.h"

#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "remote/OpenWithParams.h"
#include "remote/SClientDataSet.h"
#include "reports/preview/ReportPreview.h"
#include "reports/ptu/PtuReportTemplates.h"

#include <QDynamicPropertyChangeEvent>
#include <QPrinter>

namespace cnm {

namespace {

const char captionProperty[] = "Caption";

// One memo's text as the caption translation sees a component: a "Caption" property. What the
// translation writes there goes into the memo, found by name so that the template may change.
class MemoCaption : public QObject {
public:
    MemoCaption(QObject* owner, ReportTemplate& report, const ReportItem& memo)
        : QObject(owner), report_(report), memoName_(memo.name) {
        setObjectName(report.name + u'.' + memo.name);
        setProperty(captionProperty, memo.text);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == captionProperty) {
            if (ReportItem* memo = report_.findItem(memoName_))
                memo->text = property(captionProperty).toString();
        }
        return QObject::event(event);
    }

private:
    ReportTemplate& report_;
    QString memoName_;
};

const QString utilitiesDateVariable = QStringLiteral("FEC_UTIL");

Variant companyCode(int company) {
    return Variant::fromSmallint(static_cast<qint16>(company));
}

} // namespace

TDtmReporte::TDtmReporte(QObject* owner)
    : QObject(owner), frxRNmRuvel(cnm::frxRNmRuvel()), RptNmRuvelPeru2(cnm::RptNmRuvelPeru2()),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("DtmReporte"));
    publishMemoTexts(frxRNmRuvel);
    publishMemoTexts(RptNmRuvelPeru2);
}

TDtmReporte::~TDtmReporte() = default;

void TDtmReporte::publishMemoTexts(ReportTemplate& report) {
    for (const ReportBand& band : report.bands)
        for (const ReportItem& item : band.items)
            if (item.kind == ReportItemKind::Memo && !item.text.trimmed().isEmpty())
                new MemoCaption(this, report, item);
}

SClientDataSet& TDtmReporte::given(SClientDataSet* dataSet, const char* name) const {
    if (!dataSet)
        throw Exception(QStringLiteral("The report data module was given no %1")
                            .arg(QString::fromLatin1(name)));
    return *dataSet;
}

void TDtmReporte::RptNmRuvelPeru2BeforePrint() {
    OpenWithParams(given(QryGnEmpre, "QryGnEmpre"), {companyCode(gInCodEmpr)}, false);
}

QString TDtmReporte::fechaUtilidades() {
    SClientDataSet& variables = given(QryNmVarig, "QryNmVarig");
    // Asked on every statement: the read happens only when the company changed.
    OpenWithParams(variables, {companyCode(gInCodEmpr), utilitiesDateVariable}, false);
    return variables.IsEmpty() ? QString()
                               : variables.FieldByName(QStringLiteral("VAL_VARI")).AsString();
}

QString TDtmReporte::cargoDelFirmante(const Variant& signerCode) {
    if (signerCode.isEmptyOrNull())
        return {};
    SClientDataSet& contracts = given(QryNmContr, "QryNmContr");
    OpenWithParams(contracts, {companyCode(gInCodEmpr), signerCode}, false);
    if (contracts.IsEmpty())
        return {};
    const Variant position = contracts.FieldByName(QStringLiteral("COD_CARG")).Value();
    if (position.isEmptyOrNull())
        return {};
    SClientDataSet& positions = given(QryBiCargo2, "QryBiCargo2");
    OpenWithParams(positions, {companyCode(gInCodEmpr), position}, false);
    if (positions.IsEmpty())
        return {};
    return positions.FieldByName(QStringLiteral("NOM_CARG")).AsString().trimmed();
}

PtuStatementValues TDtmReporte::statementValues() {
    PtuStatementValues values;
    values.fechaUtilidades = [this] { return fechaUtilidades(); };
    values.cargoDelFirmante = [this](const Variant& code) { return cargoDelFirmante(code); };
    return values;
}

ReportData TDtmReporte::dataFor(const ReportTemplate& report) {
    ReportData data;
    bindTo(data, given(QryGnEmpre, "QryGnEmpre"));
    if (&report == &RptNmRuvelPeru2) {
        RptNmRuvelPeru2BeforePrint();
        data.OnGetValue = ptuStatementVariables(*this, statementValues());
    } else {
        data.OnGetValue =
            ptuListingVariables(*this, {formatSettings().shortDateFormat, gInCodEmpr, gStCodiUsua});
    }
    return data;
}

void TDtmReporte::preview(const ReportTemplate& report, QWidget* parent) {
    ReportData data = dataFor(report);
    const QString caption = &report == &RptNmRuvelPeru2
                                ? QStringLiteral("Liquidación de la Distribución de Utilidades")
                                : QStringLiteral("Reporte Participación de los trabajadores");
    previewReport(report, data, caption, parent);
}

int TDtmReporte::print(const ReportTemplate& report) {
    ReportData data = dataFor(report);
    return printReport(report, data, *printer_,
                       printerSetUp_ ? PrintSheet::AsSetUp : PrintSheet::Report);
}

bool TDtmReporte::setUpPrinter(QWidget* parent) {
    const bool accepted = cnm::setUpPrinter(*printer_, parent);
    printerSetUp_ = printerSetUp_ || accepted;
    return accepted;
}

} // namespace cnm
