#pragma once

#include "reports/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace cnm {

// Templates are JSON documents with a version number. Reading raises EReportError naming the
// template and the object ("Plantilla RptNmRuvelPeru2, objeto Memo6: ...") for a document that
// is not JSON, a newer version than this engine reads, an unknown band or object kind, or a
// value of the wrong type. Writing then reading gives the same template.
ReportTemplate readReportTemplate(const QByteArray& json, const QString& sourceName);
QByteArray writeReportTemplate(const ReportTemplate& report);

// A template from a file or a Qt resource (":/reports/...").
ReportTemplate loadReportTemplate(const QString& fileName);

} // namespace cnm
