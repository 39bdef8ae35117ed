#include "reports/ReportTemplate.h"

namespace cnm {

ReportBand* ReportTemplate::findBand(const QString& name) {
    for (ReportBand& band : bands) {
        if (band.name.compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    }
    return nullptr;
}

ReportItem* ReportTemplate::findItem(const QString& name) {
    for (ReportBand& band : bands) {
        for (ReportItem& item : band.items) {
            if (item.name.compare(name, Qt::CaseInsensitive) == 0)
                return &item;
        }
    }
    return nullptr;
}

} // namespace cnm
