#pragma once

#include "reports/ReportLayout.h"

#include <QString>
#include <functional>

class QPainter;

namespace cnm {

class ReportData;
struct ReportTemplate;

// Lays a template's bands out onto pages and hands each page over as soon as it is complete,
// so that memory does not grow with the page count. A run makes two passes over the data:
// the first counts the pages (and meets every error before anything is handed over), the
// second hands the pages over with [TotalPages#] known.
//
// Rules: the report title opens the first page; page header, then column header, at the top of
// every page; the page footer at the foot of every page; a group header when its condition
// changes, the group footer at the end of the group; each master row, then its detail rows;
// the summary after the last master row. A stretching memo grows to its text's height and its
// band with it; a band that does not fit in what is left of the page moves whole to the next
// page (a band taller than a whole page is cut at the page's foot).
class ReportRenderer {
public:
    using PageSink = std::function<void(const LaidOutPage&)>;

    // Both must outlive the renderer. The template is checked at construction: every memo's
    // expressions are parsed, so that a syntax error or an unknown function is met before any
    // row is read (EReportError naming the object and the expression).
    ReportRenderer(const ReportTemplate& report, ReportData& data);
    ~ReportRenderer();

    // Runs the report and returns the number of pages handed to the sink.
    int run(const PageSink& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Paints one laid-out page with its top-left corner at the painter's origin. The painter's
// device may have any resolution: the page is scaled from report units to it.
void paintReportPage(QPainter& painter, const LaidOutPage& page);

// Renders the report into a PDF file (fonts embedded, text searchable). The file appears
// only when the whole report was rendered: on an error nothing is left half written.
// Returns the page count.
int exportReportPdf(const ReportTemplate& report, ReportData& data, const QString& fileName);

} // namespace cnm
