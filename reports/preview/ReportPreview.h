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

// Prints the report on the printer as it is set up, without asking. Returns the page count.
int printReport(const ReportTemplate& report, ReportData& data, QPrinter& printer);

// The printer set-up dialog on the printer (paper, orientation, margins); true when accepted,
// and then the printer keeps the choice for the next prints.
bool setUpPrinter(QPrinter& printer, QWidget* parent = nullptr);

} // namespace cnm
