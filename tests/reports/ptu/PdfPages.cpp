#include "tests/reports/ptu/PdfPages.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace cnm::test {
namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QList<QStringList> pdfPageLines(const QString& pdfFile) {
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")})
            .split(u'\f');
    pages.removeLast(); // after the last page's form feed
    QList<QStringList> result;
    for (const QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(u'\n')) {
            const QString simplified = line.simplified();
            if (!simplified.isEmpty())
                lines.append(simplified);
        }
        result.append(lines);
    }
    return result;
}

QString savePdfFirstPage(const QString& pdfFile, const QString& name) {
    const QDir folder(QStringLiteral(CNM_SCREENSHOT_DIR));
    EXPECT_TRUE(folder.mkpath(QStringLiteral(".")));
    const QString base = folder.filePath(name);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
         QStringLiteral("-singlefile"), pdfFile, base});
    const QString path = base + QStringLiteral(".png");
    EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    return path;
}

bool hasLine(const QStringList& lines, const QString& text) {
    for (const QString& line : lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace cnm::test
