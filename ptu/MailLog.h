#pragma once

#include <QString>
#include <functional>

namespace cnm {

// Where the log of the last e-mailing is kept: under the user's local application data,
// overwritten by every run. Empty when that folder is unknown.
QString MailLogPath();

// Writes the log there (UTF-8), creating the folders; raises Exception when it cannot.
QString SaveMailLog(const QString& log);

// Opens a text file with the desktop's text viewer. Tests replace it, so that they can check
// the file asked for without starting a viewer; a null opener puts the desktop's back.
using TextFileOpener = std::function<void(const QString& path)>;
void OpenTextFile(const QString& path);
void SetTextFileOpener(TextFileOpener opener);

} // namespace cnm
