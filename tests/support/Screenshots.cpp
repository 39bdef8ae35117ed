#include "tests/support/Screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace cnm::test {

QString saveScreenshot(QWidget& widget, const QString& name) {
    const QDir folder(QStringLiteral(CNM_SCREENSHOT_DIR));
    EXPECT_TRUE(folder.mkpath(QStringLiteral("."))) << CNM_SCREENSHOT_DIR;
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    return path;
}

} // namespace cnm::test
