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
// band with it, pushing down the band's items that start under its bottom; a band that does not
// fit in what is left of the page moves whole to the next page (a band taller than a whole page
// starts a fresh page and is split over as many pages as it needs, the cut going between its
// items; an item taller than a page is shortened to the room it has).
// StartNewPage on a MasterData band puts each row after the first on a new page. A MasterData or
// Detail band that names no data set prints no rows.
//
// Data set events: for each data set it iterates, a pass raises Open once (the data set is
// opened first when it is closed), then First when it goes to the first row and Next each time
// it reaches another row; a Detail band's data set starts again from its first row for each
// master row. A group footer looks one row ahead without raising events. Nothing is restored:
// the data sets stay where the run leaves them.
class ReportRenderer {
public:
    using PageSink = std::function<void(const LaidOutPage&)>;

    // Both must outlive the renderer. The template is checked at construction: every memo's
    // expressions and every band's condition are parsed and every data set named is looked up,
    // so that a syntax error, an unknown function or data set is met before any row is read
    // (EReportError naming the object and the expression).
    ReportRenderer(const ReportTemplate& report, ReportData& data);
    ~ReportRenderer();

    // Runs the report and returns the number of pages handed to the sink.
    int run(const PageSink& sink);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Paints one laid-out page with its top-left corner at the painter's origin. The painter's
// device may have any resolution: the page is scaled from report units to it by the device's
// logical dots per inch, on top of whatever transformation the painter has (a preview's zoom).
// Memo text is broken into lines as the layout measured it (see MemoTextLayout).
void paintReportPage(QPainter& painter, const LaidOutPage& page);

// Renders the report into a PDF file (fonts embedded, text searchable; the template's page size
// and orientation; title and creator the template's name). The file appears only when the whole
// report was rendered: on an error an existing file is left as it was and nothing is left half
// written. Returns the page count.
int exportReportPdf(const ReportTemplate& report, ReportData& data, const QString& fileName);

} // namespace cnm
