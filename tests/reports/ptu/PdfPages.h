#pragma once

#include <QString>
#include <QStringList>

namespace cnm::test {

// Each page's text lines as pdftotext lays them out, blanks run together and empty lines left
// out.
QList<QStringList> pdfPageLines(const QString& pdfFile);

// The first page of a PDF as <name>.png in the build tree's screenshots/ folder; returns its
// path.
QString savePdfFirstPage(const QString& pdfFile, const QString& name);

} // namespace cnm::test
