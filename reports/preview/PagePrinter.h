#pragma once

#include "reports/preview/ReportPreview.h"

#include <QPainter>

class QPrinter;

namespace cnm {

struct LaidOutPage;
struct ReportPage;

// Prints laid-out pages one after the other, on the report's sheet or, as set up, on the
// printer's own paper with each page scaled to fit. The printer starts with the first page, so
// that a report that fails before it prints nothing.
class PagePrinter {
public:
    PagePrinter(QPrinter& printer, const ReportPage& sheet, PrintSheet paper);
    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    // Raises Exception when the printer cannot start.
    void print(const LaidOutPage& page);
    // Ends the print run; raises Exception when the printer could not finish it.
    int finish();

private:
    QPrinter& printer_;
    QPainter painter_;
    PrintSheet paper_;
    int pages_ = 0;
};

// The printer's page layout for the report's sheet: its paper and orientation, the whole
// sheet and no margins, since the report's geometry includes them.
void setPrinterToSheet(QPrinter& printer, const ReportPage& sheet);

} // namespace cnm
