#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace cnm {

// Starts the suite's related programs on a condition. A path with "HTTP" in it (any case) is
// the address of a web program: the parameter text, scrambled, is first handed to the suite's
// parameters library, then the address opens in the desktop's browser. Any other path is a
// program, started with the condition as its argument, never through a shell. Failures raise
// Exception naming the program, address or library.
class RelatedProgramRunner {
public:
    // The parameters library is looked for in the folder given, or else in the module's folder.
    explicit RelatedProgramRunner(QString libraryFolder = {});

    static bool isAddress(const QString& path);

    // `parameters`: a text of the caller's for the program. A web program gets it followed by
    // the condition; a program gets it through the library too, never on its command line.
    void run(const QString& path, const QString& condition, const QString& parameters = {}) const;

private:
    void keepParameters(const QString& text) const;
    static void startProgram(const QString& path, const QStringList& arguments);
    static QUrl webAddress(const QString& path);

    QString libraryFolder_;
};

} // namespace cnm
