#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace cnm::server {

// The pictures of the demo data, drawn pixel by pixel: Qt's painter would start its painting
// threads inside the server, which outlive the seeding and race the end of the process.

// A small logo for the reports' page header, as PNG bytes: a disc and two bars, no text, so no
// font is needed.
QByteArray companyLogoPng(const QColor& colour);

// A handwritten-looking signature over a grey line.
QImage signatureImage();

} // namespace cnm::server
