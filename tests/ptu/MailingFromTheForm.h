#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace cnm::test {

// Chooses "Envio Correo PDF" in the next report menu (and "Correo Institucional" when asked)
// with keys, and accepts it; takes a picture of the menu when named.
void chooseMailingInTheReportMenu(QWidget& form, bool institutional,
                                  const QString& menuScreenshot = {});

// "Imprimir" of the form's "Archivo" menu, then the mailing chosen in the report menu, all with
// keys. The mailing has run when this returns.
void mailFromTheMenu(QWidget& form, bool institutional, const QString& menuScreenshot = {});

// The files the form opens instead of the desktop's viewer, while it lives.
class OpenedFiles {
public:
    OpenedFiles();
    ~OpenedFiles();
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    QStringList paths;
};

// The mailing log that the form opened, after checking that it opened that file alone: its
// lines, one an employee, and the closing count.
struct MailLogFile {
    QStringList lines;
    QString summary;

    int linesWith(const QString& part) const;
};
MailLogFile openedMailLog(const QStringList& opened);

} // namespace cnm::test
