#pragma once

#include <QString>

class QWidget;

namespace cnm::test {

// Saves a picture of the widget, as it is drawn now, as <name>.png in the build tree's
// screenshots/ folder, and returns the file's path. Fails the running test when it cannot.
QString saveScreenshot(QWidget& widget, const QString& name);

} // namespace cnm::test
