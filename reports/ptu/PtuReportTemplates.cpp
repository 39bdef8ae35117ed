#include "reports/ptu/PtuReportTemplates.h"

#include "reports/ReportError.h"
#include "reports/ReportTemplateJson.h"

namespace cnm {

namespace {

ReportItem& memoOf(ReportTemplate& report, const QString& name) {
    ReportItem* item = report.findItem(name);
    if (!item || item->kind != ReportItemKind::Memo)
        throw EReportError(
            QStringLiteral("Plantilla %1: no tiene el objeto %2").arg(report.name, name));
    return *item;
}

} // namespace

ReportTemplate frxRNmRuvel() {
    return loadReportTemplate(QStringLiteral(":/reports/ptu/frxRNmRuvel.json"));
}

ReportTemplate RptNmRuvelPeru2() {
    return loadReportTemplate(QStringLiteral(":/reports/ptu/RptNmRuvelPeru2.json"));
}

void setStatementIdentification(ReportTemplate& statement, bool alphanumericIdentification) {
    ReportItem& identification = memoOf(statement, QStringLiteral("Memo6"));
    ReportItem& signatureLine = memoOf(statement, QStringLiteral("Memo51"));
    identification.dataSet = QStringLiteral("QryNmRuvel");
    if (alphanumericIdentification) {
        identification.text = QStringLiteral("[QryNmRuvel.\"DtfRelEmpl\"]");
        identification.dataField = QStringLiteral("DtfRelEmpl");
        signatureLine.text =
            QStringLiteral("[QryNmRuvel.\"DtfNmbTipDocu\"] : [QryNmRuvel.\"DtfRelEmpl\"]");
    } else {
        identification.text = QStringLiteral("[QryNmRuvel.\"COD_EMPL\"]");
        identification.dataField = QStringLiteral("COD_EMPL");
        signatureLine.text = QStringLiteral(
            "[QryNmRuvel.\"DtfNmbTipDocu\"] : [FloatToStr(<QryNmRuvel.\"COD_EMPL\">)]");
    }
}

} // namespace cnm
