#include "tests/ptu/MailingFromTheForm.h"

#include "ptu/FrmReporte.h"
#include "ptu/MailLog.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace cnm::test {

void chooseMailingInTheReportMenu(QWidget& form, bool institutional,
                                  const QString& menuScreenshot) {
    whenModalShown([&form, institutional, menuScreenshot](QWidget& dialog) {
        auto* menu = dynamic_cast<TFrmReporte*>(&dialog);
        ASSERT_NE(menu, nullptr) << dialog.windowTitle().toStdString();
        // Arrow keys move between the choices of the active window only.
        menu->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return QApplication::activeWindow() == menu; }));
        pressKeyIn(*menu, Qt::Key_Down);
        if (institutional) {
            pressKeyIn(*menu, Qt::Key_Tab);
            pressKeyIn(*menu, Qt::Key_Space);
        }
        EXPECT_TRUE(menu->RbEnvioCorreo->isChecked());
        EXPECT_EQ(menu->ChkCorreoInstitucional->isChecked(), institutional);
        if (!menuScreenshot.isEmpty())
            saveScreenshot(QList<QWidget*>{&form, menu}, menuScreenshot);
        pressKeyIn(*menu, Qt::Key_Return);
    });
}

void mailFromTheMenu(QWidget& form, bool institutional, const QString& menuScreenshot) {
    // The keys go where the clerk's would: to the active window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    chooseMailingInTheReportMenu(form, institutional, menuScreenshot);
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    QWidget* archivo = QApplication::activePopupWidget();
    ASSERT_NE(archivo, nullptr) << "Alt+A opens no menu";
    QTest::keyClick(archivo, Qt::Key_I);
}

OpenedFiles::OpenedFiles() {
    SetTextFileOpener([this](const QString& path) { paths.append(path); });
}

OpenedFiles::~OpenedFiles() {
    SetTextFileOpener(nullptr);
}

int MailLogFile::linesWith(const QString& part) const {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const QString& line) { return line.contains(part); }));
}

MailLogFile openedMailLog(const QStringList& opened) {
    EXPECT_EQ(opened, QStringList{MailLogPath()});
    QFile file(MailLogPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << MailLogPath().toStdString();
    MailLogFile log;
    log.lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!log.lines.isEmpty())
        log.summary = log.lines.takeLast();
    return log;
}

} // namespace cnm::test
