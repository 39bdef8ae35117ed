#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace cnm::test {

// Each page's text lines as pdftotext lays them out, blanks run together and empty lines left
// out.
QList<QStringList> pdfPageLines(const QString& pdfFile);

// The first page of a PDF as <name>.png in the build tree's screenshots/ folder; returns its
// path.
QString savePdfFirstPage(const QString& pdfFile, const QString& name);

// Whether some line holds the text.
bool hasLine(const QStringList& lines, const QString& text);

} // namespace cnm::test

// Page lines that hold, or do not hold, a text; a failure shows the lines.
#define EXPECT_LINE(lines, text)                                                                   \
    EXPECT_TRUE(cnm::test::hasLine(lines, text)) << qPrintable(text) << " in\n"                    \
                                                 << (lines).join(u'\n').toStdString()
#define EXPECT_NO_LINE(lines, text)                                                                \
    EXPECT_FALSE(cnm::test::hasLine(lines, text)) << qPrintable(text) << " in\n"                   \
                                                  << (lines).join(u'\n').toStdString()
