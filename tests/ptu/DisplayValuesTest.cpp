// The display fields of the PTU records, read a page of records at a time, on both engines: what
// painting costs in reads of the server, that the values are those of the look-ups one record at
// a time, that they are kept until the records are read again, and that the engine's access
// rules hold for them.
#include "forms/master/SessionCompany.h"
#include "remote/OpenWithParams.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/DemoDatabaseTest.h"
#include "tests/support/EmbeddedSession.h"

#include <QSqlQuery>
#include <QStringView>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

const char* const displayFields[] = {"DtfNomEmpleado", "DtfApeEmpleado", "DtfRelEmpl",
                                     "DtfNmbTipDocu",  "DtfNmbMpiResi",  "DtfNmbCargo"};

// Every record the user may see, one liquidation after the other: an employee comes back once
// in each liquidation, several pages further on.
const QString everyRecord = QStringLiteral(
    "SELECT * FROM NM_RUVEL ORDER BY COD_EMPR, ANO_PROC, TIP_LIQU, SEC_LIQU, COD_EMPL");

// The display values as the data module looked them up before, one record at a time: the
// employee with its statement on the scratch dataset, the city and the position through their
// own providers, each key once.
class OneByOneLookups {
public:
    explicit OneByOneLookups(SDCOMConnection& connection) {
        employee_.setRemoteServer(&connection);
        employee_.setProviderName(QStringLiteral("DtsPTemporal"));
        employee_.setCommandText(
            QStringLiteral("SELECT NOM_EMPL, APE_EMPL, TIP_DOCU, REL_EMPL FROM BI_EMPLE "
                           "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL"));
        prepare(city_, "DtsPGnDivip",
                {{"P_COD_EMPR", FieldType::Smallint}, {"P_COD_EMPL", FieldType::Float}},
                connection);
        prepare(position_, "DtsPBiCargo",
                {{"P_COD_EMPR", FieldType::Smallint},
                 {"P_COD_EMPL", FieldType::Float},
                 {"P_NRO_CONT", FieldType::String}},
                connection);
    }

    // The texts of the display fields, in the order of displayFields.
    QStringList of(const Variant& company, const Variant& code, const Variant& contract) {
        const QString key = QStringList{QString::number(SessionCompany()), VarToStr(company),
                                        VarToStr(code), VarToStr(contract)}
                                .join(u'|');
        auto found = known_.constFind(key);
        if (found != known_.constEnd())
            return *found;
        const Variant session = Variant::fromSmallint(static_cast<qint16>(SessionCompany()));
        employee_.Params()
            .ParamByName(QStringLiteral("P_COD_EMPR"))
            .setAsSmallInt(static_cast<qint16>(company.toInt()));
        employee_.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(code.toDouble());
        employee_.Open();
        auto employeeText = [this](const char* name) {
            return employee_.IsEmpty()
                       ? QString()
                       : employee_.FieldByName(QString::fromLatin1(name)).AsString();
        };
        QStringList texts{employeeText("NOM_EMPL"), employeeText("APE_EMPL"),
                          employeeText("REL_EMPL"),
                          employeeText("TIP_DOCU") == QStringLiteral("C") ? QStringLiteral("DNI")
                                                                          : QStringLiteral("CE")};
        employee_.Close();
        OpenWithParams(city_, {session, code}, true);
        texts.append(city_.IsEmpty()
                         ? QString()
                         : city_.FieldByName(QStringLiteral("NOM_MPIO")).AsString().trimmed());
        OpenWithParams(position_, {session, code, contract}, true);
        texts.append(position_.IsEmpty()
                         ? QString()
                         : position_.FieldByName(QStringLiteral("NOM_CARG")).AsString().trimmed());
        return *known_.insert(key, texts);
    }

private:
    static void prepare(SClientDataSet& dataSet, const char* provider,
                        std::initializer_list<std::pair<const char*, FieldType>> params,
                        SDCOMConnection& connection) {
        dataSet.setRemoteServer(&connection);
        dataSet.setProviderName(QString::fromLatin1(provider));
        for (const auto& [name, type] : params)
            dataSet.Params().CreateParam(type, QString::fromLatin1(name), ParamType::Input);
    }

    SClientDataSet employee_;
    SClientDataSet city_;
    SClientDataSet position_;
    QHash<QString, QStringList> known_;
};

class DisplayValues : public test::DemoDatabaseTest {
protected:
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        setSessionCompany(1);
    }

    // Logs in as the user and opens every record it may see.
    void openAs(const char16_t* user, const char16_t* password) {
        bound.reset();
        session.reset();
        const QString code = QStringView(user).toString();
        session = std::make_unique<test::EmbeddedSession>(code, QStringView(password).toString(),
                                                          database.urlText());
        bound = std::make_unique<test::BoundDataModule>(*session, code);
        records().setCommandText(everyRecord);
        records().Open();
    }

    SClientDataSet& records() { return bound->data.QryNmRuvel; }
    int reads() const { return bound->connection.reads(); }

    QString text(int row, const char* field) {
        Field& target = records().FieldByName(QString::fromLatin1(field));
        return target.textOf(records().rowValue(row, target.Index()));
    }

    // Reads every field of the rows, as a grid paints them; returns the reads it cost.
    int paint(int first, int count) {
        const int before = reads();
        const int end = std::min(first + count, records().visibleRowCount());
        for (int row = first; row < end; ++row)
            for (int field = 0; field < records().FieldCount(); ++field)
                records().rowValue(row, field);
        return reads() - before;
    }

    // The first row of the employee at or after `from`.
    int rowOfEmployee(const Variant& code, int from) {
        const int codeIndex = records().FieldByName(QStringLiteral("COD_EMPL")).Index();
        for (int row = from; row < records().visibleRowCount(); ++row)
            if (records().rowValue(row, codeIndex) == code)
                return row;
        return -1;
    }

    QVariant scalar(const QString& sql) {
        QSqlQuery query(direct->connection());
        EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
        return query.value(0);
    }

    std::unique_ptr<test::EmbeddedSession> session;
    std::unique_ptr<test::BoundDataModule> bound;
};

TEST_P(DisplayValues, APageOfRecordsCostsOneReadPerLookupTable) {
    openAs(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    const int pages = (records().visibleRowCount() + 99) / 100;
    ASSERT_GT(pages, 10);
    // Opening read no display value: the first page reads the employees, the cities and the
    // positions of its records, once each.
    EXPECT_EQ(paint(0, 60), 3);
    EXPECT_EQ(paint(0, 60), 0) << "painted again";
    EXPECT_EQ(paint(40, 60), 0) << "the rest of the page";
    EXPECT_EQ(paint(100, 100), 3) << "the next page";

    // Scrolling up from the end one record at a time, as the arrow key does: still a read per
    // table and page at most, where one record at a time read about three per employee.
    records().Close();
    records().Open();
    int cost = 0;
    for (int row = records().visibleRowCount() - 1; row >= 0; --row)
        cost += paint(row, 1);
    EXPECT_LE(cost, 3 * pages);
    EXPECT_GT(cost, 0);
}

TEST_P(DisplayValues, AreThoseOfTheLookupsOneRecordAtATime) {
    openAs(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    OneByOneLookups expected(bound->connection);
    // The employee by the record's company, the city and the position by the session's.
    for (int company : {1, 2}) {
        SCOPED_TRACE(company);
        setSessionCompany(company);
        records().Close();
        records().Open();
        const Field& companyField = records().FieldByName(QStringLiteral("COD_EMPR"));
        const Field& code = records().FieldByName(QStringLiteral("COD_EMPL"));
        const Field& contract = records().FieldByName(QStringLiteral("NRO_CONT"));
        QSet<int> companiesSeen;
        int withPosition = 0;
        for (int row = 0; row < records().visibleRowCount(); ++row) {
            const Variant recordCompany = records().rowValue(row, companyField.Index());
            companiesSeen.insert(recordCompany.toInt());
            const QStringList want =
                expected.of(recordCompany, records().rowValue(row, code.Index()),
                            records().rowValue(row, contract.Index()));
            QStringList got;
            for (const char* field : displayFields)
                got.append(text(row, field));
            ASSERT_EQ(got, want) << "row " << row;
            withPosition += want.last().isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(companiesSeen, (QSet<int>{1, 2}));
        EXPECT_GT(withPosition, 0);
    }
}

TEST_P(DisplayValues, AreKeptUntilTheRecordsAreReadAgain) {
    openAs(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    const Variant code = records().FieldByName(QStringLiteral("COD_EMPL")).Value();
    const QString name = text(0, "DtfNomEmpleado");
    ASSERT_FALSE(name.isEmpty());
    const int later = rowOfEmployee(code, 200); // another page
    ASSERT_GT(later, 0);

    QSqlQuery rename(direct->connection());
    rename.prepare(QStringLiteral(
        "UPDATE BI_EMPLE SET NOM_EMPL = 'Renombrado' WHERE COD_EMPR = 1 AND COD_EMPL = ?"));
    rename.addBindValue(code.toDouble());
    ASSERT_TRUE(rename.exec());
    EXPECT_EQ(text(later, "DtfNomEmpleado"), name) << "kept for this open";

    records().Close();
    records().Open();
    EXPECT_EQ(text(0, "DtfNomEmpleado"), QStringLiteral("Renombrado"));
    EXPECT_EQ(text(later, "DtfNomEmpleado"), QStringLiteral("Renombrado"));
}

// The reads are the client's own statements: the engine keeps them to the user's companies.
TEST_P(DisplayValues, ShowNothingOfACompanyTheUserMayNotSee) {
    const Variant stranger = Variant(
        scalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM BI_EMPLE WHERE COD_EMPR = 2")).toDouble());
    const QString strangerName =
        scalar(QStringLiteral("SELECT NOM_EMPL FROM BI_EMPLE WHERE COD_EMPR = 2 AND COD_EMPL = %1")
                   .arg(stranger.toDouble(), 0, 'f', 0))
            .toString();
    const int stored = scalar(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL")).toInt();
    auto typeStranger = [&] {
        records().Append();
        records().FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(2);
        records().FieldByName(QStringLiteral("COD_EMPL")).setValue(stranger);
        return text(records().currentVisibleRow(), "DtfNomEmpleado");
    };

    openAs(server::DemoClerkCode, server::DemoClerkPassword); // company 1 only
    ASSERT_GT(records().RecordCount(), 0);
    EXPECT_FALSE(text(0, "DtfNomEmpleado").isEmpty());
    EXPECT_EQ(typeStranger(), QString());
    EXPECT_EQ(records().FieldByName(QStringLiteral("DtfApeEmpleado")).AsString(), QString());
    records().Cancel();

    openAs(server::DemoAdministratorCode, server::DemoAdministratorPassword);
    EXPECT_EQ(typeStranger(), strangerName) << "the administrator sees company 2";
    records().Cancel();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_RUVEL")).toInt(), stored);
}

CNM_FOR_BOTH_ENGINES(DisplayValues);

} // namespace
} // namespace cnm
