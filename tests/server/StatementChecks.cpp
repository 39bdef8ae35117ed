#include "tests/server/StatementChecks.h"

#include "reports/ReportExpression.h"
#include "server/SqlQuery.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <gtest/gtest.h>

namespace cnm::test {

QString pdfText(const QByteArray& pdf) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Compatibility forms turn the fonts' ligatures ("ﬁ") back into their letters.
    return QString::fromUtf8(process.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC);
}

void savePdfFirstPage(const QByteArray& pdf, const QString& name) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(pdf);
    file.close();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(CNM_SCREENSHOT_DIR)));
    const int status = QProcess::execute(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-singlefile"), file.fileName(),
         QDir(QStringLiteral(CNM_SCREENSHOT_DIR)).filePath(name)});
    EXPECT_EQ(status, 0);
}

server::PtuRecordKey someRecord(const QSqlDatabase& db, int company, int year, int skip) {
    QSqlQuery query = server::runQuery(
        db,
        QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_RUVEL WHERE COD_EMPR = ? AND "
                       "ANO_PROC = ? AND TIP_LIQU = 'N' ORDER BY COD_EMPL"),
        {company, year});
    for (int row = 0; row <= skip; ++row)
        EXPECT_TRUE(query.next());
    return {query.value(0).toDouble(), query.value(1).toString(), year};
}

QStringList statementTexts(const QSqlDatabase& db, int company, const server::PtuRecordKey& key) {
    QSqlQuery firm = server::runQuery(
        db, QStringLiteral("SELECT NOM_EMPR, NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = ?"),
        {company});
    EXPECT_TRUE(firm.next());
    QSqlQuery worker = server::runQuery(
        db,
        QStringLiteral("SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = ? AND "
                       "COD_EMPL = ?"),
        {company, key.employee});
    EXPECT_TRUE(worker.next());
    QStringList texts{firm.value(0).toString(), firm.value(1).toString(),
                      worker.value(0).toString(), worker.value(1).toString(),
                      QString::number(key.year)};
    QSqlQuery amounts = server::runQuery(
        db,
        QStringLiteral("SELECT PTU_DIAS, PTU_SALA FROM NM_RUVEL WHERE COD_EMPR = ? AND "
                       "COD_EMPL = ? AND NRO_CONT = ? AND ANO_PROC = ?"),
        {company, key.employee, key.contract, key.year});
    const QString money = QStringLiteral("#,##0.00");
    while (amounts.next()) {
        const double days = amounts.value(0).toDouble();
        const double salary = amounts.value(1).toDouble();
        texts << formatReportValue(days, money) << formatReportValue(salary, money)
              << formatReportValue(days + salary, money);
    }
    return texts;
}

std::string missingTexts(const QString& text, const QStringList& expected) {
    QStringList absent;
    for (const QString& wanted : expected)
        if (!text.contains(wanted))
            absent.append(wanted);
    if (absent.isEmpty())
        return {};
    return (QStringLiteral("missing: ") + absent.join(QStringLiteral(" | ")) +
            QStringLiteral("\nin:\n") + text)
        .toStdString();
}

QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace cnm::test
