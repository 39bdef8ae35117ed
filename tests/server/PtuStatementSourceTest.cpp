// The statement's data as the server reads it for itself, on both engines, against what the
// client's PTU data module shows for the same records over the in-process server; and the
// rendered statement as the module fetches it.
#include "server/reports/PtuStatementSource.h"

#include "forms/master/SessionCompany.h"
#include "ptu/PtuReportFilling.h"
#include "remote/OpenWithParams.h"
#include "remote/RemoteCall.h"
#include "server/DemoData.h"
#include "server/SqlQuery.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/server/StatementChecks.h"
#include "tests/support/DemoDatabaseTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <gtest/gtest.h>

namespace cnm {
namespace {

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// The record fields both sides have, as texts.
QStringList texts(const server::PtuStatementSource::StoredValue& value, const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        result.append(name + u'=' + VarToStr(value(name)));
    return result;
}

const QStringList recordFields{"ANO_PROC",    "COD_EMPL",       "NRO_CONT",       "SAL_ANUA",
                               "DIA_LABO",    "DIA_NOLA",       "SEC_LIQU",       "FAC_DIAS",
                               "PTU_DIAS",    "FAC_SALA",       "PTU_SALA",       "FEC_PAGO",
                               "DtfTotalPtu", "DtfNomEmpleado", "DtfApeEmpleado", "DtfRelEmpl",
                               "DtfNmbCargo", "DtfNmbMpiResi",  "DtfNmbTipDocu"};

const QStringList parameterFields{"REN_NETA", "DIA_TRAB", "VAL_SALA",   "PTU_PORC",  "PTU_VALR",
                                  "COD_TERC", "RUT_FIRM", "DtfNomTerc", "DtfApeTerc"};

Variant recordValue(const PtuRecordRow& row, const QString& name) {
    const QHash<QString, Variant> values{{"ANO_PROC", row.ANO_PROC},
                                         {"COD_EMPL", row.COD_EMPL},
                                         {"NRO_CONT", row.NRO_CONT},
                                         {"SAL_ANUA", row.SAL_ANUA},
                                         {"DIA_LABO", row.DIA_LABO},
                                         {"DIA_NOLA", row.DIA_NOLA},
                                         {"SEC_LIQU", row.SEC_LIQU},
                                         {"FAC_DIAS", row.FAC_DIAS},
                                         {"PTU_DIAS", row.PTU_DIAS},
                                         {"FAC_SALA", row.FAC_SALA},
                                         {"PTU_SALA", row.PTU_SALA},
                                         {"FEC_PAGO", row.FEC_PAGO},
                                         {"DtfTotalPtu", row.DtfTotalPtu},
                                         {"DtfNomEmpleado", row.DtfNomEmpleado},
                                         {"DtfApeEmpleado", row.DtfApeEmpleado},
                                         {"DtfRelEmpl", row.DtfRelEmpl},
                                         {"DtfNmbCargo", row.DtfNmbCargo},
                                         {"DtfNmbMpiResi", row.DtfNmbMpiResi},
                                         {"DtfNmbTipDocu", row.DtfNmbTipDocu}};
    return values.value(name);
}

Variant parameterValue(const PtuParameterRow& row, const QString& name) {
    const QHash<QString, Variant> values{
        {"REN_NETA", row.REN_NETA}, {"DIA_TRAB", row.DIA_TRAB},     {"VAL_SALA", row.VAL_SALA},
        {"PTU_PORC", row.PTU_PORC}, {"PTU_VALR", row.PTU_VALR},     {"COD_TERC", row.COD_TERC},
        {"RUT_FIRM", row.RUT_FIRM}, {"DtfNomTerc", row.DtfNomTerc}, {"DtfApeTerc", row.DtfApeTerc}};
    return values.value(name);
}

// A client field's value as the data module shows it: a Null text shows as empty.
server::PtuStatementSource::StoredValue shown(DataSet& dataSet) {
    return [&dataSet](const QString& name) {
        const Field& field = dataSet.FieldByName(name);
        return field.IsNull() && field.DataType() == FieldType::String ? Variant(QString())
                                                                       : field.Value();
    };
}

class PtuStatementSourceTest : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // One record without amounts, which the statement prints blank.
        run("UPDATE NM_RUVEL SET SAL_ANUA = NULL, PTU_DIAS = NULL, FAC_SALA = NULL "
            "WHERE COD_EMPR = 1 AND ANO_PROC = 2024 AND TIP_LIQU = 'N' AND COD_EMPL = "
            "(SELECT MIN(COD_EMPL) FROM NM_RUVEL WHERE COD_EMPR = 1)");
    }

    void run(const char* sql) { server::runQuery(direct->connection(), QString::fromLatin1(sql)); }

    void openClient() {
        session = std::make_unique<test::EmbeddedSession>(text(server::DemoAdministratorCode),
                                                          text(server::DemoAdministratorPassword),
                                                          database.urlText());
        bound = std::make_unique<test::BoundDataModule>(*session);
    }

    std::unique_ptr<server::PtuStatementSource> source(int company) {
        return std::make_unique<server::PtuStatementSource>(direct->connection(), company,
                                                            files.path());
    }

    std::unique_ptr<test::EmbeddedSession> session;
    std::unique_ptr<test::BoundDataModule> bound;
};

TEST_P(PtuStatementSourceTest, RecordsAndParametersAreWhatTheClientShows) {
    openClient();
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        setSessionCompany(company);
        SClientDataSet& records = bound->data.QryNmRuvel;
        records.Close();
        records.setCommandText(
            QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = %1 "
                           "ORDER BY COD_EMPL, NRO_CONT, ANO_PROC, SEC_LIQU, ACT_HORA")
                .arg(company));
        records.Open();
        ASSERT_GT(records.RecordCount(), 100);
        auto server = source(company);
        int compared = 0;
        // Every liquidation of every 40th contract and year, and the record without amounts.
        for (int place = 1; place <= records.RecordCount(); place += 40) {
            records.setRecNo(place);
            // Back to the first record of the key.
            const server::PtuRecordKey key{
                records.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(),
                records.FieldByName(QStringLiteral("NRO_CONT")).AsString(),
                records.FieldByName(QStringLiteral("ANO_PROC")).AsInteger()};
            while (records.RecNo() > 1) {
                records.Prior();
                if (records.FieldByName(QStringLiteral("COD_EMPL")).AsFloat() != key.employee ||
                    records.FieldByName(QStringLiteral("ANO_PROC")).AsInteger() != key.year) {
                    records.Next();
                    break;
                }
            }
            const QList<PtuRecordRow> rows = server->recordsOf(key);
            ASSERT_EQ(rows.size(), 3) << "a normal liquidation, its re-liquidation, a difference";
            for (const PtuRecordRow& row : rows) {
                SCOPED_TRACE(records.RecNo());
                EXPECT_EQ(
                    texts([&row](const QString& n) { return recordValue(row, n); }, recordFields),
                    texts(shown(records), recordFields));
                const QList<PtuParameterRow>& parameters =
                    server->parametersOf(row.ANO_PROC, row.SEC_LIQU);
                SClientDataSet& clientParameters = bound->data.QryNmPaptu;
                ASSERT_EQ(parameters.size(), clientParameters.RecordCount());
                clientParameters.First();
                for (const PtuParameterRow& parameter : parameters) {
                    EXPECT_EQ(parameter.SEC_LIQU, row.SEC_LIQU);
                    EXPECT_EQ(texts([&](const QString& n) { return parameterValue(parameter, n); },
                                    parameterFields),
                              texts(shown(clientParameters), parameterFields));
                    clientParameters.Next();
                }
                ++compared;
                records.Next();
            }
        }
        EXPECT_GT(compared, 20);
    }
    // The record without amounts keeps its Nulls, and its total counts them as nothing.
    auto server = source(1);
    QSqlQuery blank = server::runQuery(
        direct->connection(),
        QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_RUVEL WHERE COD_EMPR = 1 AND "
                       "SAL_ANUA IS NULL"));
    ASSERT_TRUE(blank.next());
    const QList<PtuRecordRow> rows =
        server->recordsOf({blank.value(0).toDouble(), blank.value(1).toString(), 2024});
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].SAL_ANUA.isNull());
    EXPECT_TRUE(rows[0].PTU_DIAS.isNull());
    EXPECT_EQ(rows[0].DtfTotalPtu.toDouble(), rows[0].PTU_SALA.toDouble());
}

// Every row of a table, each as its fields' texts.
QStringList rowsOf(DataSet& table) {
    QStringList rows;
    for (int row = 0; row < table.visibleRowCount(); ++row) {
        QStringList fields;
        for (int field = 0; field < table.FieldCount(); ++field)
            fields.append(table.Fields()[field].FieldName() + u'=' +
                          VarToStr(table.rowValue(row, field)));
        rows.append(fields.join(u';'));
    }
    return rows;
}

TEST_P(PtuStatementSourceTest, TheReportTablesAreThoseTheModuleFills) {
    openClient();
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        setSessionCompany(company);
        QSqlQuery keys = server::runQuery(
            direct->connection(),
            QStringLiteral("SELECT COD_EMPL, NRO_CONT, ANO_PROC FROM NM_RUVEL WHERE COD_EMPR = ? "
                           "AND TIP_LIQU = 'N' ORDER BY COD_EMPL, ANO_PROC"),
            {company});
        for (int skip = 0; skip < 3; ++skip)
            ASSERT_TRUE(keys.next());
        const server::PtuRecordKey key{keys.value(0).toDouble(), keys.value(1).toString(),
                                       keys.value(2).toInt()};
        SClientDataSet& records = bound->data.QryNmRuvel;
        records.Close();
        records.setCommandText(QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = %1 AND "
                                              "COD_EMPL = %2 AND ANO_PROC = %3 "
                                              "ORDER BY SEC_LIQU, ACT_HORA")
                                   .arg(company)
                                   .arg(QString::number(key.employee, 'f', 0))
                                   .arg(key.year));
        records.Open();
        PtuReportTables module;
        fillPtuReportTables(records, bound->scratch, module);

        auto server = source(company);
        PtuReportTables own;
        server->fill(own, server->recordsOf(key));
        EXPECT_EQ(rowsOf(own.cdsRuvel), rowsOf(module.cdsRuvel));
        EXPECT_EQ(rowsOf(own.CdsNmPaptu), rowsOf(module.CdsNmPaptu));
        EXPECT_EQ(own.cdsRuvel.RecordCount(), 3);
    }
}

TEST_P(PtuStatementSourceTest, CompanyDateAndSignerAreWhatTheClientReads) {
    openClient();
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        setSessionCompany(company);
        auto server = source(company);
        TDtmNmRuvel& data = bound->data;
        OpenWithParams(data.QryGnEmpre, {Variant::fromSmallint(qint16(company))}, true);
        for (const char* name : {"COD_EMPR", "NOM_EMPR", "NIT_EMPR", "DIR_EMPR", "BMP_REPO",
                                 "PAI_EMPR", "IDE_ALNU", "COD_MONE", "INI_EMPR"})
            EXPECT_EQ(server->companyDataSet().FieldByName(QString::fromLatin1(name)).Value(),
                      data.QryGnEmpre.FieldByName(QString::fromLatin1(name)).Value())
                << name;
        EXPECT_EQ(server->alphanumericIdentification(), company == 1);

        OpenWithParams(data.QryNmVarig,
                       {Variant::fromSmallint(qint16(company)), QStringLiteral("FEC_UTIL")}, true);
        PtuStatementValues values = server->values();
        EXPECT_EQ(values.fechaUtilidades(),
                  data.QryNmVarig.FieldByName(QStringLiteral("VAL_VARI")).AsString());
        EXPECT_FALSE(values.fechaUtilidades().isEmpty());

        const PtuParameterRow signer = server->parametersOf(2024, 1).value(0);
        ASSERT_FALSE(signer.COD_TERC.isEmptyOrNull());
        OpenWithParams(data.QryNmContr, {Variant::fromSmallint(qint16(company)), signer.COD_TERC},
                       true);
        ASSERT_FALSE(data.QryNmContr.IsEmpty());
        OpenWithParams(data.QryBiCargo2,
                       {Variant::fromSmallint(qint16(company)),
                        data.QryNmContr.FieldByName(QStringLiteral("COD_CARG")).Value()},
                       true);
        EXPECT_EQ(values.cargoDelFirmante(signer.COD_TERC),
                  data.QryBiCargo2.FieldByName(QStringLiteral("NOM_CARG")).AsString().trimmed());
        EXPECT_FALSE(values.cargoDelFirmante(signer.COD_TERC).isEmpty());
    }

    // A signer without an active contract has no position.
    run("UPDATE NM_CONTR SET IND_ACTI = 'I' WHERE COD_EMPR = 1 AND COD_EMPL = "
        "(SELECT COD_TERC FROM NM_PAPTU WHERE COD_EMPR = 1 AND ANO_EJER = 2024 AND SEC_LIQU = 1)");
    auto server = source(1);
    const PtuParameterRow signer = server->parametersOf(2024, 1).value(0);
    EXPECT_EQ(server->values().cargoDelFirmante(signer.COD_TERC), QString());
    EXPECT_EQ(server->values().cargoDelFirmante(Variant::null()), QString());
}

TEST_P(PtuStatementSourceTest, TheSignatureComesOnlyFromTheFileFolder) {
    auto server = source(1);
    PtuParameterRow row = server->parametersOf(2024, 1).value(0);
    ASSERT_EQ(row.RUT_FIRM, text(server::DemoSignatureFile));
    const QString inside = QFileInfo(files.filePath(row.RUT_FIRM)).canonicalFilePath();
    EXPECT_EQ(server->signatureFile(row), inside);

    // A file beside the folder, named every way a path can leave it.
    QTemporaryDir outside;
    const QString stolen = outside.filePath(QStringLiteral("stolen.png"));
    ASSERT_TRUE(QFile::copy(inside, stolen));
    const QString relative = QDir(files.path()).relativeFilePath(stolen);
    for (const QString& name : {relative, stolen, QString(relative).replace(u'/', u'\\'),
                                QStringLiteral("no-such.png"), QString()}) {
        row.RUT_FIRM = name;
        EXPECT_EQ(server->signatureFile(row), QString()) << name.toStdString();
    }

    // The tables get the image of company 1 and none for company 2, which signs without one.
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        QSqlQuery first = server::runQuery(
            direct->connection(),
            QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_RUVEL WHERE COD_EMPR = ? "
                           "AND ANO_PROC = 2024 ORDER BY COD_EMPL"),
            {company});
        ASSERT_TRUE(first.next());
        auto companySource = source(company);
        PtuReportTables tables;
        companySource->fill(tables, companySource->recordsOf({first.value(0).toDouble(),
                                                              first.value(1).toString(), 2024}));
        EXPECT_EQ(tables.cdsRuvel.RecordCount(), 3);
        EXPECT_EQ(tables.CdsNmPaptu.RecordCount(), 2) << "one row of each liquidation";
        EXPECT_EQ(tables.CdsFirma.IsEmpty(), company == 2);
    }
    EXPECT_THROW(source(99), Exception);
}

TEST_P(PtuStatementSourceTest, TheModuleFetchesTheStatementTheServerRendered) {
    openClient();
    const server::PtuRecordKey key = test::someRecord(direct->connection(), 1, 2024, 5);
    // As the form's hidden button asks for it, then as the module fetches a server file.
    Variant first = VarArrayOf({1, key.employee, key.contract, key.year});
    Variant second;
    QString error;
    ASSERT_EQ(bound->connection.appServer().GenerarReporteWeb(first, second, error), 0)
        << error.toStdString();
    QTemporaryDir local;
    const QString copy = local.filePath(QStringLiteral("statement.pdf"));
    ASSERT_TRUE(RecibirArchivo(second.toString(), copy, bound->connection, error))
        << error.toStdString();
    QFile pdf(copy);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(test::missingTexts(test::pdfText(pdf.readAll()),
                                 test::statementTexts(direct->connection(), 1, key)),
              "");
}

CNM_FOR_BOTH_ENGINES(PtuStatementSourceTest);

} // namespace
} // namespace cnm
