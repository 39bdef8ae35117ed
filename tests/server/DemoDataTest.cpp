/*
 * Checks password hashing and the contents of the demo data, the latter on both database engines.
 * The password tests call the hashing functions directly, while the demo tests seed a scratch
 * database and a temporary folder before each test and read the tables back with plain SQL. The
 * liquidation tests build on the same fixture: they load the stored parameters of each liquidation
 * and recompute from them what its records must hold. The fixtures share one process-wide setting,
 * CNM_PWHASH_FAST, which has to be set before anything is hashed and is cleared after each test.
 */
#include "server/DemoData.h"

#include "platform/Exceptions.h"
#include "server/Passwords.h"
#include "server/Schema.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace cnm::server {
namespace {

// GoogleTest prints a std::string as readable text; the conversion yields UTF-8.
std::string text(const QString& value) {
    return value.toStdString();
}
// Takes the characters up to the terminating null and copies them into a QString of its own.
QString fromUtf16(const char16_t* value) {
    return QStringView(value).toString();
}

// ---------------------------------------------------------------------------------------------
// Passwords

class PasswordsTest : public testing::Test {
protected:
    // Lowers the cost of hashing for these tests; the last one switches the setting off and on
    // again to compare both costs.
    void SetUp() override { qputenv("CNM_PWHASH_FAST", "1"); }
    void TearDown() override { qunsetenv("CNM_PWHASH_FAST"); }
};

TEST_F(PasswordsTest, HashAcceptsItsOwnPasswordOnly) {
    // The letters outside ASCII also exercise the conversion of the password to bytes. The refused
    // variants below differ in the last digit, in the case of the first letter, or are null.
    const QString password = QStringLiteral("Clave de año ñ 1");
    const QString hash = hashPassword(password);
    EXPECT_NE(hash, password);
    EXPECT_FALSE(hash.contains(password));
    EXPECT_TRUE(verifyPassword(hash, password));
    EXPECT_FALSE(verifyPassword(hash, QStringLiteral("Clave de año ñ 2")));
    EXPECT_FALSE(verifyPassword(hash, QStringLiteral("clave de año ñ 1")));
    EXPECT_FALSE(verifyPassword(hash, QString()));
}

TEST_F(PasswordsTest, EveryHashIsSaltedAfresh) {
    const QString first = hashPassword(QStringLiteral("igual"));
    const QString second = hashPassword(QStringLiteral("igual"));
    // The salt is part of the hash text, which is why two hashes of one password differ and each
    // can still be verified alone.
    EXPECT_NE(first, second);
    EXPECT_TRUE(verifyPassword(second, QStringLiteral("igual")));
}

TEST_F(PasswordsTest, MalformedHashesAreRefused) {
    // The second value equals the password being checked, so a plain comparison of the two texts
    // would wrongly accept it. The others are null, cut off after the algorithm name, overlong, or
    // contain a letter outside ASCII.
    for (const QString& hash : {QString(), QStringLiteral("igual"), QStringLiteral("$argon2id$"),
                                QString(500, u'x'), QStringLiteral("$argon2id$ñ")})
        EXPECT_FALSE(verifyPassword(hash, QStringLiteral("igual"))) << text(hash);
}

TEST_F(PasswordsTest, OnlyTheFastSettingLowersTheCost) {
    // In an Argon2 hash m is the memory in KiB and t the number of passes: 8 KiB and one pass
    // here, against 12288 KiB (12 MiB) and three passes without the setting.
    EXPECT_TRUE(hashPassword(QStringLiteral("x")).startsWith(u"$argon2id$v=19$m=8,t=1,"));
    qunsetenv("CNM_PWHASH_FAST");
    const QString strong = hashPassword(QStringLiteral("x"));
    EXPECT_TRUE(strong.startsWith(u"$argon2id$v=19$m=12288,t=3,")) << text(strong);
    qputenv("CNM_PWHASH_FAST", "1");
    // Verification takes the cost from the hash itself, so a strong hash is still accepted while
    // the fast setting is on.
    EXPECT_TRUE(verifyPassword(strong, QStringLiteral("x")));
}

// ---------------------------------------------------------------------------------------------
// Demo data

constexpr char16_t translationUrl[] = u"http://127.0.0.1:1/traduccion";

// Every test gets a newly seeded database. The database pointer is declared last and so destroyed
// first, before the temporary folder and the scratch database.
class DemoDataTest : public testing::TestWithParam<Engine> {
protected:
    test::TestDatabase scratch{GetParam()};
    QTemporaryDir temporary;
    QString fileFolder;
    std::unique_ptr<Database> database;

    void SetUp() override {
        CNM_REQUIRE_DATABASE(scratch);
        ASSERT_TRUE(temporary.isValid());
        // Must come before seeding, which hashes the passwords of the demo users.
        qputenv("CNM_PWHASH_FAST", "1");
        // The folder is only named here, not created; seeding has to create it for the signature
        // image to be found later.
        fileFolder = temporary.filePath(QStringLiteral("archivos"));
        database = std::make_unique<Database>(scratch.url());
        ensureSchema(*database);
        seedDemoData(*database, fileFolder, fromUtf16(translationUrl));
    }
    void TearDown() override { qunsetenv("CNM_PWHASH_FAST"); }

    // Binds the values by position and copies every row. A failed statement records a test failure
    // and returns an empty list, so callers that need rows must check the size themselves.
    QList<QSqlRecord> rows(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(database->connection());
        query.setForwardOnly(true);
        query.prepare(sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values[i]);
        QList<QSqlRecord> result;
        if (!query.exec()) {
            // ADD_FAILURE is not fatal; the fatal assertions return without a value and cannot be
            // used in a function that returns one.
            ADD_FAILURE() << text(sql) << ": " << text(query.lastError().text());
            return result;
        }
        while (query.next())
            result.append(query.record());
        return result;
    }
    // Gives the first column of the first row and ignores the rest. Without a row the returned
    // invalid value would read as 0 or as empty text and could satisfy a comparison, so a failure
    // is recorded as well.
    QVariant single(const QString& sql, const QVariantList& values = {}) {
        const QList<QSqlRecord> found = rows(sql, values);
        if (found.isEmpty()) {
            ADD_FAILURE() << "no row: " << text(sql);
            return {};
        }
        return found.first().value(0);
    }
    // SQL cannot bind a table name, so it is written into the statement; pass only fixed names.
    int count(const QString& table) {
        return single(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
};

TEST_P(DemoDataTest, TwoCompaniesWithTheirCountryCurrencyAndImages) {
    // The LEFT JOIN keeps a company without a matching currency in the result, where it shows up
    // as an empty symbol and not as a missing row.
    const QList<QSqlRecord> companies = rows(QStringLiteral(
        "SELECT A.COD_EMPR, A.PAI_EMPR, A.IDE_ALNU, B.SIM_MONE, A.BMP_REPO FROM GN_EMPRE A "
        "LEFT JOIN GN_MONED B ON A.COD_MONE = B.COD_MONE ORDER BY A.COD_EMPR"));
    ASSERT_EQ(companies.size(), 2);
    EXPECT_EQ(companies[0].value(0).toInt(), 1);
    EXPECT_EQ(companies[0].value(1).toInt(), 6);
    EXPECT_EQ(companies[0].value(2).toString(), QStringLiteral("S"));
    EXPECT_EQ(companies[0].value(3).toString(), QStringLiteral("S/"));
    // Company 2 only has to differ from company 1 in country and currency symbol; its own values
    // are left open.
    EXPECT_NE(companies[1].value(1).toInt(), 6);
    EXPECT_FALSE(companies[1].value(3).toString().trimmed().isEmpty());
    EXPECT_NE(companies[1].value(3).toString(), companies[0].value(3).toString());
    for (const QSqlRecord& company : companies)
        EXPECT_FALSE(QImage::fromData(company.value(4).toByteArray(), "PNG").isNull());

    // Company 1 signs its statements with an image served from the file folder.
    const QList<QSqlRecord> signatures =
        rows(QStringLiteral("SELECT DISTINCT RUT_FIRM FROM NM_PAPTU WHERE COD_EMPR = 1"));
    // DISTINCT leaves one row only if all the liquidations of company 1 name the same image.
    ASSERT_EQ(signatures.size(), 1);
    const QString path = QDir(fileFolder).filePath(signatures[0].value(0).toString());
    // QDir::filePath returns an absolute path unchanged, so the image could load from outside the
    // file folder if this were not checked.
    EXPECT_TRUE(QDir::isRelativePath(signatures[0].value(0).toString()));
    const QImage signature(path);
    ASSERT_FALSE(signature.isNull()) << text(path);
    EXPECT_EQ(signature.size(), QSize(200, 80));
}

// The companies must be listed in ascending order, since they are compared as a list with rows
// sorted by COD_EMPR.
struct ExpectedUser {
    const char16_t* code;
    const char16_t* password;
    const char* type;
    QList<int> companies;
};

TEST_P(DemoDataTest, UsersHaveTheirTypeCompaniesAndHashedPassword) {
    const QList<ExpectedUser> expected{
        {DemoAdministratorCode, DemoAdministratorPassword, "C", {1, 2}},
        {DemoClerkCode, DemoClerkPassword, "D", {1}},
        {DemoAuditorCode, DemoAuditorPassword, "A", {1, 2}},
    };
    // The loop below looks only for the expected users; the total shows that there are no others.
    EXPECT_EQ(count(QStringLiteral("GN_USUAR")), expected.size());
    for (const ExpectedUser& user : expected) {
        const QString code = fromUtf16(user.code);
        EXPECT_EQ(single(QStringLiteral("SELECT TIP_USUA FROM GN_USUAR WHERE COD_USUA = ?"), {code})
                      .toString(),
                  QString::fromLatin1(user.type));
        QList<int> companies;
        for (const QSqlRecord& row :
             rows(QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = ? "
                                 "ORDER BY COD_EMPR"),
                  {code}))
            companies.append(row.value(0).toInt());
        EXPECT_EQ(companies, user.companies) << text(code);
        const QString hash =
            single(QStringLiteral("SELECT PWD_HASH FROM ZV_CREDE WHERE COD_USUA = ?"), {code})
                .toString();
        EXPECT_TRUE(verifyPassword(hash, fromUtf16(user.password))) << text(code);
        // One character added to the right password must be enough for a refusal.
        EXPECT_FALSE(verifyPassword(hash, fromUtf16(user.password) + u'x')) << text(code);
    }
    EXPECT_EQ(single(QStringLiteral("SELECT PER_USUA FROM GN_USUAR WHERE COD_USUA = ?"),
                     {fromUtf16(DemoAdministratorCode)})
                  .toString(),
              QStringLiteral("SSSSSSSSS"));
}

TEST_P(DemoDataTest, StaffHasActiveAndInactiveContractsAndSeveralDocumentTypes) {
    for (int company : {1, 2}) {
        EXPECT_GE(
            single(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = ?"), {company})
                .toInt(),
            250);
        EXPECT_GE(single(QStringLiteral("SELECT COUNT(DISTINCT TIP_DOCU) FROM BI_EMPLE "
                                        "WHERE COD_EMPR = ?"),
                         {company})
                      .toInt(),
                  2);
        for (const char* state : {"A", "I"})
            EXPECT_GT(single(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE COD_EMPR = ? "
                                            "AND IND_ACTI = ?"),
                             {company, QString::fromLatin1(state)})
                          .toInt(),
                      0)
                << state;
        // Each employee's city and position exist.
        EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE A LEFT JOIN GN_DIVIP B "
                                        "ON A.PAI_RESI = B.COD_PAIS AND A.DPT_RESI = B.COD_DPTO "
                                        "AND A.MPI_RESI = B.COD_MPIO AND A.LOC_RESI = B.COD_LOCA "
                                        "WHERE A.COD_EMPR = ? AND B.NOM_MPIO IS NULL"),
                         {company})
                      .toInt(),
                  0);
        EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR A LEFT JOIN BI_CARGO B "
                                        "ON A.COD_EMPR = B.COD_EMPR AND A.COD_CARG = B.COD_CARG "
                                        "WHERE A.COD_EMPR = ? AND B.NOM_CARG IS NULL"),
                         {company})
                      .toInt(),
                  0);
        EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR A LEFT JOIN BI_EMPLE B "
                                        "ON A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL "
                                        "WHERE A.COD_EMPR = ? AND B.NOM_EMPL IS NULL"),
                         {company})
                      .toInt(),
                  0);
    }
}

// One liquidation's parameters as stored in NM_PAPTU.
struct Parameters {
    int company;
    int year;
    QString type;
    int sequence;
    double netIncome;
    int totalDays;
    double totalSalaries;
    // In percent, not as a fraction: 10 stands for a tenth of the net income.
    double percentage;
    double distributed;
    // "S" when the liquidation is closed; the records carry the same state in EST_LIQU.
    QString closed;
};

// Inherits the seeding of DemoDataTest and adds only readers for the liquidations and their
// records.
class DemoLiquidationsTest : public DemoDataTest {
protected:
    // The fields are filled by position, so the selected columns must stay in the order of the
    // members of Parameters.
    QList<Parameters> parameters() {
        QList<Parameters> result;
        for (const QSqlRecord& row :
             rows(QStringLiteral("SELECT COD_EMPR, ANO_EJER, TIP_LIQU, SEC_LIQU, REN_NETA, "
                                 "DIA_TRAB, VAL_SALA, PTU_PORC, PTU_VALR, PRO_CERR FROM NM_PAPTU "
                                 "ORDER BY COD_EMPR, ANO_EJER, SEC_LIQU")))
            result.append({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toString(),
                           row.value(3).toInt(), row.value(4).toDouble(), row.value(5).toInt(),
                           row.value(6).toDouble(), row.value(7).toDouble(),
                           row.value(8).toDouble(), row.value(9).toString()});
        return result;
    }
    // The company, year, type and sequence together select the records. The tests read the columns
    // by index: 2 and 3 are days and salary, 4 and 5 the factor and share by days, 6 and 7 those
    // by salary, and 8 the state.
    QList<QSqlRecord> records(const Parameters& liquidation) {
        return rows(
            QStringLiteral("SELECT COD_EMPL, NRO_CONT, DIA_LABO, SAL_ANUA, FAC_DIAS, "
                           "PTU_DIAS, FAC_SALA, PTU_SALA, EST_LIQU FROM NM_RUVEL "
                           "WHERE COD_EMPR = ? AND ANO_PROC = ? AND TIP_LIQU = ? "
                           "AND SEC_LIQU = ?"),
            {liquidation.company, liquidation.year, liquidation.type, liquidation.sequence});
    }
};

TEST_P(DemoLiquidationsTest, EveryActiveContractHasARecordInEachLiquidation) {
    const QList<Parameters> liquidations = parameters();
    ASSERT_EQ(liquidations.size(), 8); // two companies, two years, "N" and "R"
    int recordTotal = 0;
    for (const Parameters& liquidation : liquidations) {
        // Contracts are compared as "employee/contract" texts. Formatting the code without
        // decimals gives the same text whether the driver returns 12 as an integer or as 12.0.
        QSet<QString> active;
        for (const QSqlRecord& row :
             rows(QStringLiteral("SELECT COD_EMPL, NRO_CONT FROM NM_CONTR WHERE COD_EMPR = ? "
                                 "AND IND_ACTI = 'A'"),
                  {liquidation.company}))
            active.insert(QString::number(row.value(0).toDouble(), 'f', 0) + u'/' +
                          row.value(1).toString());
        QSet<QString> recorded;
        const QList<QSqlRecord> found = records(liquidation);
        for (const QSqlRecord& row : found)
            recorded.insert(QString::number(row.value(0).toDouble(), 'f', 0) + u'/' +
                            row.value(1).toString());
        // A set drops duplicates, so equal sizes mean that no contract is recorded twice.
        EXPECT_EQ(found.size(), recorded.size()) << "one record per contract";
        // Equality works both ways: no active contract is left out, and no inactive one has a
        // record.
        EXPECT_EQ(recorded, active)
            << liquidation.company << " " << liquidation.year << " " << text(liquidation.type);
        recordTotal += int(found.size());
        // A difference belongs to its re-liquidation: the same contracts, sequence and state.
        if (liquidation.type == u"R") {
            // Differences have no row among the eight parameters, so they are looked up with the
            // key of their re-liquidation and only the type changed.
            Parameters difference = liquidation;
            difference.type = QStringLiteral("D");
            const QList<QSqlRecord> differences = records(difference);
            EXPECT_EQ(differences.size(), found.size());
            for (const QSqlRecord& row : differences)
                EXPECT_EQ(row.value(8).toString(), liquidation.closed);
            recordTotal += int(differences.size());
        }
    }
    // The records reached through the parameters must add up to the whole table, otherwise some
    // belong to no liquidation.
    EXPECT_EQ(count(QStringLiteral("NM_RUVEL")), recordTotal);
}

TEST_P(DemoLiquidationsTest, AmountsFollowTheirParameters) {
    // Rounding to two decimals moves an amount by at most 0.005; the tiny addition absorbs
    // floating-point error at that boundary.
    constexpr double cent = 0.005 + 1e-9;
    for (const Parameters& liquidation : parameters()) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(liquidation.company)
                         .arg(liquidation.year)
                         .arg(liquidation.type)
                         .arg(liquidation.sequence)
                         .toStdString());
        // For example, a net income of 200,000 at 10 percent distributes 20,000.
        EXPECT_NEAR(liquidation.distributed, liquidation.netIncome * liquidation.percentage / 100.0,
                    cent);
        int days = 0;
        double salaries = 0;
        double shared = 0;
        const QList<QSqlRecord> found = records(liquidation);
        // An empty liquidation would skip the loop and its checks without a failure.
        ASSERT_FALSE(found.isEmpty());
        for (const QSqlRecord& row : found) {
            const int workedDays = row.value(2).toInt();
            const double salary = row.value(3).toDouble();
            const double daysFactor = row.value(4).toDouble();
            const double salaryFactor = row.value(6).toDouble();
            EXPECT_GT(workedDays, 0);
            EXPECT_GT(salary, 0);
            // Half of the amount is shared by days worked and half by salary. With 20,000
            // distributed over 10,000 total days the factor is 10,000 / 10,000 = 1, so 250 days
            // earn 250.00. The factors are compared almost exactly and must be stored unrounded,
            // while the shares may differ by the rounding to cents.
            EXPECT_DOUBLE_EQ(daysFactor, 0.5 * liquidation.distributed / liquidation.totalDays);
            EXPECT_DOUBLE_EQ(salaryFactor,
                             0.5 * liquidation.distributed / liquidation.totalSalaries);
            EXPECT_NEAR(row.value(5).toDouble(), daysFactor * workedDays, cent);
            EXPECT_NEAR(row.value(7).toDouble(), salaryFactor * salary, cent);
            EXPECT_EQ(row.value(8).toString(),
                      liquidation.closed == u"S" ? QStringLiteral("S") : QStringLiteral("N"));
            days += workedDays;
            salaries += salary;
            shared += row.value(5).toDouble() + row.value(7).toDouble();
        }
        // The factors divide by the stored totals, so the halves are fully shared out only if
        // these totals equal the sums over the records.
        EXPECT_EQ(liquidation.totalDays, days);
        EXPECT_NEAR(liquidation.totalSalaries, salaries, cent);
        // Each record adds two rounded shares, so the allowed error grows with their number: for
        // 250 records it is 250 * 2 * 0.005, or 2.50.
        EXPECT_NEAR(shared, liquidation.distributed, found.size() * 2 * cent);
    }
}

TEST_P(DemoLiquidationsTest, EachTypeHasClosedAndOpenLiquidationsWithItsSequences) {
    QHash<QString, QSet<QString>> states; // per type and company
    QSet<QString> sequences;
    for (const Parameters& liquidation : parameters()) {
        // Keys look like "N1" or "R2", and each collects the states seen over the years.
        states[liquidation.type + QString::number(liquidation.company)].insert(liquidation.closed);
        // Keeping 1 for type "N" and higher numbers for the others prevents two types from meeting
        // on the same sequence in a year.
        if (liquidation.type == u"N")
            EXPECT_EQ(liquidation.sequence, 1);
        else
            EXPECT_GE(liquidation.sequence, 2) << text(liquidation.type);
        // The statement finds a record's parameters by company, year and sequence alone.
        const QString key = QStringLiteral("%1/%2/%3")
                                .arg(liquidation.company)
                                .arg(liquidation.year)
                                .arg(liquidation.sequence);
        // The key leaves out the type: the second sequence of company 1 in 2023 is "1/2023/2",
        // whatever its type, and may occur only once.
        EXPECT_FALSE(sequences.contains(key)) << text(key);
        sequences.insert(key);
    }
    // Two types for each of two companies. The loop below then wants both states under every key,
    // so each type has a closed and an open liquidation in each company.
    ASSERT_EQ(states.size(), 4);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        EXPECT_EQ(it.value(), (QSet<QString>{QStringLiteral("S"), QStringLiteral("N")}))
            << text(it.key());
}

TEST_P(DemoDataTest, VariablesServicesAndProgramAreThere) {
    for (int company : {1, 2})
        EXPECT_FALSE(single(QStringLiteral("SELECT VAL_VARI FROM NM_VARIG WHERE COD_EMPR = ? "
                                           "AND COD_VARI = 'FEC_UTIL'"),
                            {company})
                         .toString()
                         .isEmpty());
    // The address given to seedDemoData in SetUp must arrive unchanged in the table.
    EXPECT_EQ(
        single(QStringLiteral("SELECT WES_URLU FROM GN_WEBSE WHERE TIP_SERV = 'EML'")).toString(),
        fromUtf16(translationUrl));
    EXPECT_EQ(
        single(QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'ZNmRuvel'")).toInt(),
        1);
    // The signer of the statements is an employee with an active contract.
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM NM_PAPTU P WHERE NOT EXISTS (SELECT 1 "
                                    "FROM NM_CONTR C JOIN GN_TERCE T ON T.COD_EMPR = C.COD_EMPR "
                                    "AND T.COD_TERC = C.COD_EMPL WHERE C.COD_EMPR = P.COD_EMPR "
                                    "AND C.COD_EMPL = P.COD_TERC AND C.IND_ACTI = 'A')"))
                  .toInt(),
              0);
}

TEST_P(DemoDataTest, TheProgramHasAnEnglishDictionaryThatCompanyTwoUses) {
    // Each of the three modes needs entries of its own, so a total over all of them would not be
    // enough.
    for (int mode : {0, 1, 2})
        EXPECT_GT(single(QStringLiteral("SELECT COUNT(*) FROM ZV_DICCI WHERE COD_PROG = "
                                        "'ZNmRuvel' AND COD_LANG = 2 AND MOD_TRAD = ?"),
                         {mode})
                      .toInt(),
                  0)
            << mode;
    // The accented letter in the searched text also shows that the dictionary was stored with its
    // characters intact.
    EXPECT_EQ(single(QStringLiteral("SELECT TXT_TRAD FROM ZV_DICCI WHERE MOD_TRAD = 0 AND "
                                    "TXT_ORIG = 'Tipo Liquidación'"))
                  .toString(),
              QStringLiteral("Settlement Type"));
    // Company 2 works in English; company 1 and the users keep the forms' own language.
    EXPECT_EQ(single(QStringLiteral("SELECT COD_LANG FROM GN_EMPRE WHERE COD_EMPR = 2")).toInt(),
              2);
    EXPECT_EQ(single(QStringLiteral("SELECT COD_LANG FROM GN_EMPRE WHERE COD_EMPR = 1")).toInt(),
              0);
    EXPECT_EQ(single(QStringLiteral("SELECT COUNT(*) FROM GN_USUAR WHERE COD_LANG <> 0")).toInt(),
              0);
}

TEST_P(DemoDataTest, SeedingAgainIsRefusedAndChangesNothing) {
    // Taken beforehand because the number of records is not fixed, unlike the two companies and
    // three users checked below.
    const int records = count(QStringLiteral("NM_RUVEL"));
    EXPECT_THROW(seedDemoData(*database, fileFolder), Exception);
    EXPECT_EQ(count(QStringLiteral("NM_RUVEL")), records);
    EXPECT_EQ(count(QStringLiteral("GN_EMPRE")), 2);
    EXPECT_EQ(count(QStringLiteral("GN_USUAR")), 3);
}

TEST_P(DemoDataTest, AdministratorGetsEveryCompanyAndRight) {
    // The spaces around the code must be trimmed, since the queries below look for 'JEFE' alone.
    createAdministrator(*database, QStringLiteral(" JEFE "), QStringLiteral("clave del jefe"));
    const QList<QSqlRecord> user =
        rows(QStringLiteral("SELECT TIP_USUA, PER_USUA FROM GN_USUAR WHERE COD_USUA = 'JEFE'"));
    ASSERT_EQ(user.size(), 1);
    EXPECT_EQ(user[0].value(0).toString(), QStringLiteral("C"));
    EXPECT_EQ(user[0].value(1).toString(), QStringLiteral("SSSSSSSSS"));
    // Two is the number of seeded companies, so the new administrator is linked to all of them.
    EXPECT_EQ(
        single(QStringLiteral("SELECT COUNT(*) FROM GN_UEMPR WHERE COD_USUA = 'JEFE'")).toInt(), 2);
    EXPECT_TRUE(verifyPassword(
        single(QStringLiteral("SELECT PWD_HASH FROM ZV_CREDE WHERE COD_USUA = 'JEFE'")).toString(),
        QStringLiteral("clave del jefe")));
}

TEST_P(DemoDataTest, AdministratorIsRefusedForBadInput) {
    struct Case {
        const char16_t* code;
        const char16_t* password;
    };
    // The refused codes are an empty one, one of blanks only, one of nine characters and one
    // already taken; the remaining case pairs a new code with an empty password.
    const QList<Case> cases{
        {u"", u"clave"}, {u"   ", u"clave"},   {u"DEMASIADO", u"clave"},
        {u"NUEVO", u""}, {u"admin", u"clave"}, // exists already, whatever its case
    };
    for (const Case& bad : cases)
        EXPECT_THROW(createAdministrator(*database, fromUtf16(bad.code), fromUtf16(bad.password)),
                     Exception)
            << text(fromUtf16(bad.code));
    // Both tables still hold three rows, so a refused call leaves behind neither a user nor a
    // credential.
    EXPECT_EQ(count(QStringLiteral("GN_USUAR")), 3);
    EXPECT_EQ(count(QStringLiteral("ZV_CREDE")), 3);
}

CNM_FOR_BOTH_ENGINES(DemoDataTest);
// A derived fixture is a test suite of its own in GoogleTest, so its parameterized tests need
// their own instantiation.
CNM_FOR_BOTH_ENGINES(DemoLiquidationsTest);

} // namespace
} // namespace cnm::server
