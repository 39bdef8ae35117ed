#pragma once

#include "reports/ReportTemplate.h"

#include <QByteArray>
#include <QString>

namespace cnm {

// Templates are JSON documents with a version number. Reading raises EReportError naming the
// template and the object ("Plantilla RptNmRuvelPeru2, objeto Memo6: ...") for a document that
// is not JSON, a newer version than this engine reads, an unknown band or object kind, a value
// of the wrong type or out of range, or a band or object name used twice (names are one set,
// without regard to case). Keys left out take the model's defaults; unknown keys are ignored.
// Each object keeps the settings of its kind (a memo its text and look, a picture its source, a
// line its pen, a rectangle its fill and frame): writing then reading gives the same template.
ReportTemplate readReportTemplate(const QByteArray& json, const QString& sourceName);
QByteArray writeReportTemplate(const ReportTemplate& report);

// A template from a file or a Qt resource (":/reports/...").
ReportTemplate loadReportTemplate(const QString& fileName);

} // namespace cnm
