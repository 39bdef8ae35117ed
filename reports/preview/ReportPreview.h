#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace cnm {

class ReportData;
struct ReportTemplate;

// Shows the report in a modal preview window: page navigation, zoom, print, and
// "Guardar como PDF". The report runs once when the window opens; an error is raised before
// the window shows.
void previewReport(const ReportTemplate& report, ReportData& data, const QString& caption,
                   QWidget* parent = nullptr);

// Which paper a print goes on: the report's own sheet, or the paper and orientation chosen in
// the printer set-up, with each page scaled to fit it.
enum class PrintSheet { Report, AsSetUp };

// Prints the report without asking. Returns the page count.
int printReport(const ReportTemplate& report, ReportData& data, QPrinter& printer,
                PrintSheet sheet = PrintSheet::Report);

// The printer set-up dialog on the printer (paper, orientation); true when accepted, and then
// the printer keeps the choice for prints made with PrintSheet::AsSetUp.
bool setUpPrinter(QPrinter& printer, QWidget* parent = nullptr);

} // namespace cnm
