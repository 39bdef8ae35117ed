#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace cnm::test {

// Saves a picture of the widget, as it is drawn now, as <name>.png in the build tree's
// screenshots/ folder, and returns the file's path. Fails the running test when it cannot.
QString saveScreenshot(QWidget& widget, const QString& name);

// The same for windows shown together, such as a form and the dialog it opened: each is drawn
// at its place on the screen, in the order given (the last one on top).
QString saveScreenshot(const QList<QWidget*>& windows, const QString& name);

} // namespace cnm::test
