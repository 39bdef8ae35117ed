#include "server/DemoData.h"

#include "platform/Exceptions.h"
#include "server/Catalogue.h"
#include "server/DemoDictionary.h"
#include "server/DemoImages.h"
#include "server/Passwords.h"
#include "server/SqlQuery.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>

namespace cnm::server {
namespace {

// ---------------------------------------------------------------------------------------------
// Writing

QString text(const char16_t* value) {
    return QStringView(value).toString();
}

// Date-times and dates travel in the stored text form, which both engines accept.
QVariant storedDateTime(const QDateTime& value) {
    return value.isValid() ? QVariant(value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                           : QVariant();
}
QVariant storedDate(const QDate& value) {
    return value.isValid() ? QVariant(value.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
}

// The rows of one table, written together.
struct TableRows {
    QString table;
    QStringList columns;
    QList<QVariantList> rows;

    TableRows(const char* name, std::initializer_list<const char*> columnNames)
        : table(QString::fromLatin1(name)) {
        for (const char* column : columnNames)
            columns.append(QString::fromLatin1(column));
    }
    void add(QVariantList row) {
        Q_ASSERT(row.size() == columns.size());
        rows.append(std::move(row));
    }
};

QSqlQuery preparedInsert(QSqlDatabase& db, const TableRows& data, qsizetype rowCount) {
    const QString placeholders =
        u'(' + QStringList(data.columns.size(), QStringLiteral("?")).join(u',') + u')';
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                            .arg(data.table, data.columns.join(u','),
                                 QStringList(rowCount, placeholders).join(u','));
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw EDatabaseError(QStringLiteral("%1: %2").arg(data.table, query.lastError().text()));
    return query;
}

// Many rows per statement: one round trip per chunk instead of one per row. The chunk stays
// below the oldest SQLite limit of 999 parameters.
void insertRows(QSqlDatabase& db, const TableRows& data) {
    constexpr qsizetype maxParameters = 900;
    if (data.rows.isEmpty())
        return;
    const qsizetype chunk =
        std::min(std::max<qsizetype>(1, maxParameters / data.columns.size()), data.rows.size());
    QSqlQuery query = preparedInsert(db, data, chunk);
    for (qsizetype first = 0; first < data.rows.size(); first += chunk) {
        const qsizetype count = std::min(chunk, data.rows.size() - first);
        if (count != chunk) // the last, shorter chunk
            query = preparedInsert(db, data, count);
        int parameter = 0;
        for (qsizetype row = first; row < first + count; ++row)
            for (const QVariant& value : data.rows[row])
                query.bindValue(parameter++, value);
        if (!query.exec())
            throw EDatabaseError(
                QStringLiteral("%1: %2").arg(data.table, query.lastError().text()));
    }
}

void requireEmptyDatabase(QSqlDatabase& db) {
    for (const TableDef& def : tableCatalogue()) {
        if (def.name == QStringLiteral("ZV_SCHEMA"))
            continue;
        QSqlQuery query = runQuery(db, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(def.name));
        if (query.next())
            throw Exception(QStringLiteral("The database already holds data (table %1): demo "
                                           "data goes only into an empty database")
                                .arg(def.name));
    }
}

// ---------------------------------------------------------------------------------------------
// Users

const QString allRights = QStringLiteral("SSSSSSSSS");

struct NewUser {
    QString code;
    QChar type;
    QString rights; // the nine flags of GN_USUAR.PER_USUA
    QString name;
    QString mailbox;
};

void insertUser(QSqlDatabase& db, const NewUser& user, const QString& passwordHash,
                const QList<int>& companies) {
    TableRows users("GN_USUAR",
                    {"COD_USUA", "TIP_USUA", "PER_USUA", "COD_LANG", "NOM_USUA", "USU_MBOX"});
    // Language 0: the forms' own language, nothing to translate.
    users.add({user.code, QString(user.type), user.rights, 0, user.name,
               user.mailbox.isEmpty() ? QVariant() : QVariant(user.mailbox)});
    TableRows credentials("ZV_CREDE", {"COD_USUA", "PWD_HASH"});
    credentials.add({user.code, passwordHash});
    TableRows access("GN_UEMPR", {"COD_USUA", "COD_EMPR"});
    for (int company : companies)
        access.add({user.code, company});
    for (const TableRows* rows : {&users, &credentials, &access})
        insertRows(db, *rows);
}

// The code of a new administrator, trimmed; raises Exception for an empty or too long code or
// an empty password.
QString checkedAdministratorCode(const QString& userCode, const QString& password) {
    const QString code = userCode.trimmed();
    const int maxLength =
        findTable(QStringLiteral("GN_USUAR"))->column(QStringLiteral("COD_USUA"))->size;
    if (code.isEmpty())
        throw Exception(QStringLiteral("The administrator needs a user code"));
    if (code.size() > maxLength)
        throw Exception(
            QStringLiteral("A user code has at most %1 characters: %2").arg(maxLength).arg(code));
    if (password.isEmpty())
        throw Exception(QStringLiteral("The administrator needs a password"));
    return code;
}

NewUser administratorAccount(const QString& code) {
    return {code, u'C', allRights, QStringLiteral("Administrador"), QString()};
}

QList<int> allCompanies(QSqlDatabase& db) {
    QSqlQuery query =
        runQuery(db, QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"));
    QList<int> companies;
    while (query.next())
        companies.append(query.value(0).toInt());
    return companies;
}

// ---------------------------------------------------------------------------------------------
// Generation

// SplitMix64: the same demo data on every machine and every run.
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed) : state_(seed) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % quint64(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename Range> const auto& pick(const Range& items) {
        return items[below(int(std::size(items)))];
    }

private:
    quint64 state_;
};

double roundCents(double value) {
    return std::round(value * 100.0) / 100.0;
}

constexpr std::array maleNames{
    u"José",    u"Luis",    u"Carlos", u"Juan",      u"Miguel",  u"Jorge",   u"Pedro",  u"Manuel",
    u"Víctor",  u"Raúl",    u"César",  u"Fernando",  u"Ricardo", u"Alberto", u"Andrés", u"Javier",
    u"Diego",   u"Óscar",   u"Hugo",   u"Martín",    u"Julio",   u"Eduardo", u"Rafael", u"Sergio",
    u"Gustavo", u"Roberto", u"Daniel", u"Alejandro", u"Ángel",   u"Héctor"};
constexpr std::array femaleNames{u"María",    u"Rosa",     u"Carmen",  u"Ana",      u"Lucía",
                                 u"Patricia", u"Elena",    u"Sofía",   u"Gabriela", u"Verónica",
                                 u"Claudia",  u"Milagros", u"Isabel",  u"Teresa",   u"Julia",
                                 u"Silvia",   u"Mónica",   u"Andrea",  u"Paola",    u"Diana",
                                 u"Liliana",  u"Sandra",   u"Natalia", u"Beatriz",  u"Cecilia",
                                 u"Gloria",   u"Inés",     u"Fátima",  u"Jimena",   u"Noemí"};
constexpr std::array surnames{
    u"García",   u"Rodríguez", u"Quispe",   u"Flores",   u"Sánchez",   u"Ramírez",   u"Torres",
    u"Rojas",    u"Mendoza",   u"Vargas",   u"Castillo", u"Chávez",    u"Gutiérrez", u"Huamán",
    u"Díaz",     u"Romero",    u"Espinoza", u"Reyes",    u"Morales",   u"Ramos",     u"Herrera",
    u"Medina",   u"Aguilar",   u"Vásquez",  u"Salazar",  u"Cruz",      u"Castro",    u"Gómez",
    u"Paredes",  u"Córdova",   u"Núñez",    u"León",     u"Ríos",      u"Muñoz",     u"Zapata",
    u"Palacios", u"Cárdenas",  u"Ortiz",    u"Peña",     u"Villanueva"};
constexpr std::array foreignNationalities{u"VENEZOLANA", u"ARGENTINA", u"CHILENA", u"ESPAÑOLA",
                                          u"ECUATORIANA"};
constexpr std::array civilStates{u"S", u"C", u"C", u"V", u"D"};

struct Position {
    const char16_t* code;
    const char16_t* name;
    const char16_t* costCentre;
    int minimumSalary; // monthly, in the currency of company 1
    int maximumSalary;
    int weight; // share of the staff
};

constexpr std::array<Position, 12> positions{{
    {u"GG", u"Gerente General", u"ADM", 18000, 24000, 0},
    {u"JRH", u"Jefe de Recursos Humanos", u"ADM", 7000, 9500, 2},
    {u"CON", u"Contador General", u"ADM", 6000, 8500, 2},
    {u"ANO", u"Analista de Nómina", u"ADM", 3200, 4500, 4},
    {u"ASA", u"Asistente Administrativo", u"ADM", 1800, 2600, 8},
    {u"VEN", u"Ejecutivo de Ventas", u"VEN", 2200, 4200, 12},
    {u"SUP", u"Supervisor de Planta", u"PRO", 3500, 5000, 6},
    {u"OPE", u"Operario de Producción", u"PRO", 1100, 1700, 35},
    {u"TEC", u"Técnico de Mantenimiento", u"PRO", 2000, 3000, 10},
    {u"ALM", u"Almacenero", u"LOG", 1300, 1900, 8},
    {u"CHO", u"Chofer", u"LOG", 1400, 2000, 6},
    {u"REC", u"Recepcionista", u"ADM", 1200, 1600, 3},
}};

const Position& randomPosition(DemoRandom& random) {
    int total = 0;
    for (const Position& position : positions)
        total += position.weight;
    int ticket = random.below(total);
    for (const Position& position : positions) {
        if (ticket < position.weight)
            return position;
        ticket -= position.weight;
    }
    return positions.back();
}

struct City {
    int department;
    int municipality;
    const char16_t* name;
};

constexpr std::array<City, 6> peruvianCities{{{15, 1, u"Lima"},
                                              {4, 1, u"Arequipa"},
                                              {13, 1, u"Trujillo"},
                                              {8, 1, u"Cusco"},
                                              {20, 1, u"Piura"},
                                              {14, 1, u"Chiclayo"}}};
constexpr std::array<City, 5> colombianCities{{{11, 1, u"Bogotá"},
                                               {5, 1, u"Medellín"},
                                               {76, 1, u"Cali"},
                                               {8, 1, u"Barranquilla"},
                                               {68, 1, u"Bucaramanga"}}};

struct DocumentType {
    const char16_t* code;
    int percent;
};

constexpr std::array<DocumentType, 3> peruvianDocuments{{{u"C", 85}, {u"E", 10}, {u"P", 5}}};
constexpr std::array<DocumentType, 3> colombianDocuments{{{u"C", 80}, {u"E", 12}, {u"T", 8}}};

struct Liquidation {
    int year;
    const char16_t* type;
    int sequence;
    bool closed;
    double incomeFactor; // of the year's net income
    QDateTime stamp;     // when the records were written
    QDate paymentDate;   // closed liquidations only
};

// Fiscal year 2023 is closed, 2024 open: each type has a closed and an open liquidation. The
// difference ("D") distributes what the re-liquidation ("R") added to the normal one; it belongs
// to that re-liquidation: same sequence, and the re-liquidation's parameters are its own (the
// records of a difference are checked against the open "R" liquidation of their sequence).
const QList<Liquidation>& liquidations() {
    static const QList<Liquidation> list{
        {2023, u"N", 1, true, 1.0, QDateTime(QDate(2024, 4, 15), QTime(9, 0)), QDate(2024, 4, 30)},
        {2023, u"R", 2, true, 1.04, QDateTime(QDate(2024, 7, 15), QTime(9, 0)), QDate(2024, 7, 31)},
        {2023, u"D", 2, true, 0.04, QDateTime(QDate(2024, 10, 15), QTime(9, 0)),
         QDate(2024, 10, 31)},
        {2024, u"N", 1, false, 1.0, QDateTime(QDate(2025, 3, 14), QTime(10, 0)), QDate()},
        {2024, u"R", 2, false, 1.02, QDateTime(QDate(2025, 3, 21), QTime(10, 0)), QDate()},
        {2024, u"D", 2, false, 0.02, QDateTime(QDate(2025, 3, 28), QTime(10, 0)), QDate()},
    };
    return list;
}

struct CompanyProfile {
    int code;
    const char16_t* name;
    const char16_t* initials;
    const char16_t* taxNumber;
    int country;
    const char16_t* address;
    const char16_t* mailDomain;
    int currency;
    const char16_t* currencyName;
    const char16_t* currencyInitials;
    const char16_t* currencySymbol;
    bool alphanumericId; // IDE_ALNU: statements show the document number
    std::span<const City> cities;
    std::span<const DocumentType> documents;
    const char16_t* nationality;
    double salaryScale;    // of the positions' salaries
    double salaryRounding; // salaries are whole multiples of this
    double netIncome[2];   // of 2023 and 2024
    double percentage;     // PTU_PORC
    double firstEmployeeCode;
    double employeeCodeStep;
    const char16_t* statementDate; // FEC_UTIL
    const char16_t* minimumWage;
    QColor colour;
    bool signature; // signs its statements with an image
};

const std::array<CompanyProfile, 2>& companies() {
    static const std::array<CompanyProfile, 2> list{{
        {.code = 1,
         .name = u"Industrias del Pacífico S.A.C.",
         .initials = u"IDP",
         .taxNumber = u"20514736921",
         .country = 6,
         .address = u"Av. Javier Prado Este 4200, Santiago de Surco, Lima",
         .mailDomain = u"industriaspacifico.example",
         .currency = 1,
         .currencyName = u"Sol",
         .currencyInitials = u"PEN",
         .currencySymbol = u"S/",
         .alphanumericId = true,
         .cities = peruvianCities,
         .documents = peruvianDocuments,
         .nationality = u"PERUANA",
         .salaryScale = 1.0,
         .salaryRounding = 10.0,
         .netIncome = {4850000.0, 5320000.0},
         .percentage = 10.0,
         .firstEmployeeCode = 40000000.0,
         .employeeCodeStep = 1379.0,
         .statementDate = u"30 de abril de 2025",
         .minimumWage = u"1025",
         .colour = QColor(20, 70, 140),
         .signature = true},
        {.code = 2,
         .name = u"Servicios Integrales del Valle S.A.S.",
         .initials = u"SIV",
         .taxNumber = u"900457812-3",
         .country = 5,
         .address = u"Calle 26 # 69-76, Bogotá D.C.",
         .mailDomain = u"serviciosvalle.example",
         .currency = 2,
         .currencyName = u"Peso colombiano",
         .currencyInitials = u"COP",
         .currencySymbol = u"$",
         .alphanumericId = false,
         .cities = colombianCities,
         .documents = colombianDocuments,
         .nationality = u"COLOMBIANA",
         .salaryScale = 1150.0,
         .salaryRounding = 10000.0,
         .netIncome = {2950000000.0, 3380000000.0},
         .percentage = 8.0,
         .firstEmployeeCode = 1010000000.0,
         .employeeCodeStep = 7919.0,
         .statementDate = u"31 de marzo de 2025",
         .minimumWage = u"1300000",
         .colour = QColor(30, 120, 60),
         .signature = false},
    }};
    return list;
}

constexpr int employeesPerCompany = 300;

struct Contract {
    QString number;
    QDate start;
    double monthlySalary;
};

struct Employee {
    double code;
    QString names;
    QString surnames;
    std::optional<Contract> active;
};

QString asciiWord(const QString& text) {
    QString result;
    for (QChar c : text.normalized(QString::NormalizationForm_D))
        if (c.isLetter() && c.unicode() < 128)
            result.append(c.toLower());
    return result;
}

void writeSignature(const QString& path) {
    if (!signatureImage().save(path, "PNG"))
        throw Exception(QStringLiteral("Cannot write the signature image %1").arg(path));
}

// Everything the demo writes, table by table.
struct DemoTables {
    TableRows currencies{"GN_MONED", {"COD_MONE", "NOM_MONE", "INI_MONE", "SIM_MONE"}};
    TableRows companies{"GN_EMPRE",
                        {"COD_EMPR", "INI_EMPR", "NOM_EMPR", "BMP_REPO", "NIT_EMPR", "PAI_EMPR",
                         "DIR_EMPR", "COD_MONE", "IDE_ALNU", "COD_LANG", "EMP_DEFA"}};
    TableRows cities{"GN_DIVIP", {"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA", "NOM_MPIO"}};
    TableRows positions{"BI_CARGO", {"COD_EMPR", "COD_CARG", "NOM_CARG"}};
    TableRows employees{"BI_EMPLE",
                        {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "APE_EMPL", "TIP_DOCU", "REL_EMPL",
                         "COD_INTE", "SEX_EMPL", "NAC_IONA", "FEC_NACI", "EST_CIVI", "PAI_RESI",
                         "DPT_RESI", "MPI_RESI", "LOC_RESI", "EML_EMPL", "EML_INST"}};
    TableRows contracts{"NM_CONTR",
                        {"COD_EMPR", "COD_EMPL", "NRO_CONT", "COD_CARG", "IND_ACTI", "FEC_CONT",
                         "FEC_INGR", "COD_CCOS", "COD_TNOM", "TIP_CONT", "TIP_SALA", "FOR_PAGO"}};
    TableRows thirdParties{"GN_TERCE", {"COD_EMPR", "COD_TERC", "NOM_TERC", "APE_TERC"}};
    TableRows parameters{"NM_PAPTU",
                         {"COD_EMPR", "ANO_EJER", "TIP_LIQU", "SEC_LIQU", "REN_NETA", "DIA_TRAB",
                          "VAL_SALA", "PTU_PORC", "PTU_VALR", "COD_TERC", "RUT_FIRM", "PRO_CERR"}};
    TableRows records{"NM_RUVEL",
                      {"ACT_USUA", "ACT_ESTA", "ACT_HORA", "COD_EMPR", "ANO_PROC", "COD_EMPL",
                       "NRO_CONT", "SAL_ANUA", "DIA_LABO", "DIA_NOLA", "FAC_DIAS", "PTU_DIAS",
                       "FAC_SALA", "PTU_SALA", "FEC_PAGO", "TIP_LIQU", "SEC_LIQU", "EST_LIQU"}};
    TableRows variables{"NM_VARIG", {"COD_EMPR", "COD_VARI", "VAL_VARI"}};
    TableRows services{"GN_WEBSE", {"TIP_SERV", "RMT_SERV", "WES_URLU", "DES_SERV"}};
    TableRows programs{"GN_PROGR", {"COD_PROG", "NOM_PROG"}};
    TableRows dictionary{"ZV_DICCI", {"COD_PROG", "COD_LANG", "MOD_TRAD", "TXT_ORIG", "TXT_TRAD"}};

    QList<const TableRows*> all() const {
        return {&currencies, &companies,    &cities,     &positions, &employees,
                &contracts,  &thirdParties, &parameters, &records,   &variables,
                &services,   &programs,     &dictionary};
    }
};

QList<Employee> addStaff(DemoTables& out, const CompanyProfile& company, DemoRandom& random) {
    QList<Employee> staff;
    for (int index = 0; index < employeesPerCompany; ++index) {
        const bool female = random.chance(45);
        using Names = std::span<const char16_t* const>;
        const Names given = female ? Names(femaleNames) : Names(maleNames);
        QString names = text(random.pick(given));
        if (random.chance(60))
            names += u' ' + text(random.pick(given));
        const QString firstSurname = text(random.pick(surnames));
        const QString surnamesText = firstSurname + u' ' + text(random.pick(surnames));
        const double code =
            company.firstEmployeeCode + index * company.employeeCodeStep + random.below(1000);

        int ticket = random.below(100);
        const DocumentType* document = &company.documents.front();
        for (const DocumentType& type : company.documents) {
            if (ticket < type.percent) {
                document = &type;
                break;
            }
            ticket -= type.percent;
        }
        const bool national = document == &company.documents.front();
        const City& city = random.chance(50) ? company.cities.front() : random.pick(company.cities);
        const QString mailName =
            asciiWord(names.section(u' ', 0, 0)) + u'.' + asciiWord(firstSurname);
        out.employees.add(
            {company.code, code, names, surnamesText, text(document->code),
             QString::number(qint64(code)).rightJustified(8, u'0'),
             QStringLiteral("E%1").arg(index + 1, 5, 10, QChar(u'0')),
             female ? QStringLiteral("F") : QStringLiteral("M"),
             national ? text(company.nationality) : text(random.pick(foreignNationalities)),
             storedDate(
                 QDate{random.between(1960, 2003), random.between(1, 12), random.between(1, 28)}),
             text(random.pick(civilStates)), company.country, city.department, city.municipality, 1,
             QStringLiteral("%1%2@correo.example").arg(mailName).arg(index),
             QStringLiteral("%1@%2").arg(mailName, text(company.mailDomain))});

        // The first employee is the general manager, who signs the statements; about one in
        // eight has left; one in four of the others had an earlier contract.
        Employee employee{code, names, surnamesText, std::nullopt};
        const bool manager = index == 0;
        const bool left = !manager && random.chance(12);
        const bool earlier = manager || left || random.chance(25);
        int sequence = 0;
        auto addContract = [&](QChar state, QDate start, const Position& position) {
            const double salary =
                std::round(random.between(position.minimumSalary, position.maximumSalary) *
                           company.salaryScale / company.salaryRounding) *
                company.salaryRounding;
            Contract contract{QStringLiteral("CT%1-%2")
                                  .arg(index + 1, 6, 10, QChar(u'0'))
                                  .arg(++sequence, 2, 10, QChar(u'0')),
                              start, salary};
            out.contracts.add({company.code, code, contract.number, text(position.code),
                               QString(state), storedDateTime(start.startOfDay()),
                               storedDateTime(start.startOfDay()), text(position.costCentre), 1,
                               random.chance(70) ? QStringLiteral("I") : QStringLiteral("F"),
                               QStringLiteral("M"),
                               random.chance(85) ? QStringLiteral("T") : QStringLiteral("E")});
            return contract;
        };
        if (earlier) {
            const QDate start{random.between(2000, 2007), random.between(1, 12), 1};
            addContract(u'I', start, randomPosition(random));
        }
        if (!left) {
            const QDate start = manager ? QDate(2010, 3, 1)
                                        : QDate{random.between(2008, 2023), random.between(1, 6),
                                                random.between(1, 28)};
            const Position& position = manager ? positions.front() : randomPosition(random);
            employee.active = addContract(u'A', start, position);
        }
        staff.append(employee);
    }
    return staff;
}

struct YearWork {
    int days = 0;
    int daysOff = 0;
    double salary = 0;
};

// Days and pay of a contract in a fiscal year of 360 days; the pay counts twelve salaries and
// two bonuses.
YearWork workIn(int year, const Contract& contract, DemoRandom& random) {
    const QDate first(year, 1, 1);
    const int eligible =
        contract.start <= first
            ? 360
            : int(std::lround(360.0 * contract.start.daysTo(QDate(year, 12, 31)) / 365.0));
    const int off = random.chance(30) ? std::min(random.between(1, 15), eligible - 1) : 0;
    YearWork work;
    work.days = eligible - off;
    work.daysOff = off;
    work.salary = roundCents(contract.monthlySalary * 14.0 * work.days / 360.0);
    return work;
}

// One liquidation: the records first, then the parameters from their totals; half of the
// amount goes by days and half by salary.
void addLiquidation(DemoTables& out, const CompanyProfile& company, const Liquidation& liquidation,
                    const QList<Employee>& staff, const QHash<double, YearWork>& work) {
    int totalDays = 0;
    double totalSalaries = 0;
    for (const Employee& employee : staff)
        if (employee.active) {
            totalDays += work.value(employee.code).days;
            totalSalaries += work.value(employee.code).salary;
        }
    totalSalaries = roundCents(totalSalaries);
    const double netIncome =
        roundCents(company.netIncome[liquidation.year - 2023] * liquidation.incomeFactor);
    const double distributed = roundCents(netIncome * company.percentage / 100.0);
    const double daysFactor = 0.5 * distributed / totalDays;
    const double salaryFactor = 0.5 * distributed / totalSalaries;

    int stampOffset = 0;
    for (const Employee& employee : staff) {
        if (!employee.active)
            continue;
        const YearWork year = work.value(employee.code);
        out.records.add({text(DemoAdministratorCode), QStringLiteral("A"),
                         storedDateTime(liquidation.stamp.addSecs(stampOffset++)), company.code,
                         liquidation.year, employee.code, employee.active->number, year.salary,
                         year.days, year.daysOff, daysFactor, roundCents(daysFactor * year.days),
                         salaryFactor, roundCents(salaryFactor * year.salary),
                         storedDateTime(liquidation.paymentDate.startOfDay()),
                         text(liquidation.type), liquidation.sequence,
                         liquidation.closed ? QStringLiteral("S") : QStringLiteral("N")});
    }
    if (text(liquidation.type) == QStringLiteral("D"))
        return;
    out.parameters.add({company.code, liquidation.year, text(liquidation.type),
                        liquidation.sequence, netIncome, totalDays, totalSalaries,
                        company.percentage, distributed, staff.front().code,
                        company.signature ? QVariant(text(DemoSignatureFile)) : QVariant(),
                        liquidation.closed ? QStringLiteral("S") : QStringLiteral("N")});
}

void addCompany(DemoTables& out, const CompanyProfile& company) {
    DemoRandom random(0xC0FFEEull * quint64(company.code));
    out.currencies.add({company.currency, text(company.currencyName),
                        text(company.currencyInitials), text(company.currencySymbol)});
    // COD_LANG 0 is the forms' own language; company 2 works in English (2), so that its users
    // see the translated captions.
    out.companies.add({company.code, text(company.initials), text(company.name),
                       companyLogoPng(company.colour), text(company.taxNumber), company.country,
                       text(company.address), company.currency,
                       company.alphanumericId ? QStringLiteral("S") : QStringLiteral("N"),
                       company.code == 2 ? DemoDictionaryLanguage : 0,
                       company.code == 1 ? QStringLiteral("S") : QStringLiteral("N")});
    for (const City& city : company.cities)
        out.cities.add({company.country, city.department, city.municipality, 1, text(city.name)});
    for (const Position& position : positions)
        out.positions.add({company.code, text(position.code), text(position.name)});

    const QList<Employee> staff = addStaff(out, company, random);
    const Employee& manager = staff.front();
    out.thirdParties.add({company.code, manager.code, manager.names, manager.surnames});

    for (int year : {2023, 2024}) {
        QHash<double, YearWork> work;
        for (const Employee& employee : staff)
            if (employee.active)
                work.insert(employee.code, workIn(year, *employee.active, random));
        for (const Liquidation& liquidation : liquidations())
            if (liquidation.year == year)
                addLiquidation(out, company, liquidation, staff, work);
    }
    out.variables.add({company.code, QStringLiteral("FEC_UTIL"), text(company.statementDate)});
    out.variables.add({company.code, QStringLiteral("SAL_MINI"), text(company.minimumWage)});
}

struct DemoUser {
    NewUser account;
    QString password;
    QList<int> companies;
};

QList<DemoUser> demoUsers() {
    return {
        {{text(DemoAdministratorCode), u'C', allRights, QStringLiteral("Administrador del sistema"),
          QStringLiteral("admin@industriaspacifico.example")},
         text(DemoAdministratorPassword),
         {1, 2}},
        {{text(DemoClerkCode), u'D', QStringLiteral("SSSSSSSNN"),
          QStringLiteral("Analista de Nómina"),
          QStringLiteral("nomina@industriaspacifico.example")},
         text(DemoClerkPassword),
         {1}},
        {{text(DemoAuditorCode), u'A', QStringLiteral("NNNSSNNNN"),
          QStringLiteral("Auditor Interno"),
          QStringLiteral("auditoria@industriaspacifico.example")},
         text(DemoAuditorPassword),
         {1, 2}},
    };
}

// The demo users with the installation's administrator among them.
QList<DemoUser> demoUsersWith(const std::optional<Administrator>& administrator) {
    QList<DemoUser> users = demoUsers();
    if (!administrator)
        return users;
    const QString code = checkedAdministratorCode(administrator->code, administrator->password);
    const auto same = std::find_if(users.begin(), users.end(), [&code](const DemoUser& user) {
        return user.account.code.compare(code, Qt::CaseInsensitive) == 0;
    });
    if (same == users.end()) {
        QList<int> codes;
        for (const CompanyProfile& company : companies())
            codes.append(company.code);
        users.append({administratorAccount(code), administrator->password, codes});
    } else if (same->account.code == text(DemoAdministratorCode)) {
        same->password = administrator->password;
    } else {
        throw Exception(QStringLiteral("The user %1 comes with the demo data: the administrator "
                                       "needs another code")
                            .arg(same->account.code));
    }
    return users;
}

} // namespace

void seedDemoData(Database& database, const QString& fileFolder,
                  const QString& translationServiceUrl,
                  const std::optional<Administrator>& administrator) {
    const QList<DemoUser> users = demoUsersWith(administrator);
    if (fileFolder.isEmpty() || !QDir().mkpath(fileFolder))
        throw Exception(QStringLiteral("Cannot create the file folder \"%1\"").arg(fileFolder));
    writeSignature(QDir(fileFolder).filePath(text(DemoSignatureFile)));

    DemoTables tables;
    for (const CompanyProfile& company : companies())
        addCompany(tables, company);
    tables.services.add({QStringLiteral("EML"), 1, translationServiceUrl,
                         QStringLiteral("Servicio de traducción")});
    tables.programs.add({QStringLiteral("ZNmRuvel"),
                         QStringLiteral("Participación de los trabajadores en las utilidades")});
    for (const DictionaryEntry& entry : demoEnglishDictionary())
        tables.dictionary.add({DemoDictionaryProgram.toString(), DemoDictionaryLanguage,
                               int(entry.mode), entry.original, entry.translated});

    // Hashing is the slow part: done before the transaction starts.
    QStringList hashes;
    for (const DemoUser& user : users)
        hashes.append(hashPassword(user.password));

    inTransaction(database, [&](QSqlDatabase& db) {
        requireEmptyDatabase(db);
        for (const TableRows* rows : tables.all())
            insertRows(db, *rows);
        for (qsizetype i = 0; i < users.size(); ++i)
            insertUser(db, users[i].account, hashes[i], users[i].companies);
    });
}

void createAdministrator(Database& database, const QString& userCode, const QString& password) {
    const QString code = checkedAdministratorCode(userCode, password);
    const QString hash = hashPassword(password);
    inTransaction(database, [&](QSqlDatabase& db) {
        QSqlQuery existing =
            runQuery(db, QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE UPPER(COD_USUA) = ?"),
                     {code.toUpper()});
        if (existing.next())
            throw Exception(QStringLiteral("The user %1 exists already").arg(code));
        insertUser(db, administratorAccount(code), hash, allCompanies(db));
    });
}

} // namespace cnm::server
