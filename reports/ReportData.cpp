#include "reports/ReportData.h"

namespace cnm {

void ReportData::addDataSet(const QString& reportName, DataSet& dataSet) {
    dataSets_.insert(reportName.toUpper(), &dataSet);
}

DataSet* ReportData::findDataSet(const QString& reportName) const {
    // toUpper shares the text it is given when that is already upper case, so that the
    // expressions, which keep their names upper-cased, look up without allocating.
    return dataSets_.value(reportName.toUpper());
}

} // namespace cnm
