#include "server/Catalogue.h"

#include "platform/Exceptions.h"

#include <QHash>

namespace cnm::server {
namespace {

// Names must be given in upper case: the lookups store them as written but search for the
// upper-cased form. The size is read only for String and FixedChar columns, so the other makers
// leave it at 0.
ColumnDef column(const char* name, FieldType type, int size = 0) {
    return ColumnDef{QString::fromLatin1(name), type, size, false};
}
ColumnDef text(const char* name, int size) {
    return column(name, FieldType::String, size);
}
// Both engines declare this as VARCHAR, just like text(), so the column type adds no blank
// padding. The difference is kept only in the type of the ColumnDef.
ColumnDef fixed(const char* name, int size) {
    return column(name, FieldType::FixedChar, size);
}
ColumnDef smallint(const char* name) {
    return column(name, FieldType::Smallint);
}
ColumnDef integer(const char* name) {
    return column(name, FieldType::Integer);
}
ColumnDef real(const char* name) {
    return column(name, FieldType::Float);
}
ColumnDef date(const char* name) {
    return column(name, FieldType::Date);
}
ColumnDef dateTime(const char* name) {
    return column(name, FieldType::DateTime);
}
ColumnDef memo(const char* name) {
    return column(name, FieldType::Memo);
}
ColumnDef blob(const char* name) {
    return column(name, FieldType::Blob);
}

// Takes a copy and returns it changed, so it can wrap any of the makers above, as in
// required(text("NOM_MONE", 50)).
ColumnDef required(ColumnDef def) {
    def.required = true;
    return def;
}

// User, time and state of the last change, stamped by the clients on the tables they edit.
QList<ColumnDef> auditColumns() {
    // Returned as a list so that it can be joined with + at either end of a table's own columns;
    // GN_NOTAS has it last, the others that use it have it first.
    return {fixed("ACT_USUA", 8), dateTime("ACT_HORA"), fixed("ACT_ESTA", 1)};
}

QStringList names(std::initializer_list<const char*> list) {
    QStringList result;
    for (const char* name : list)
        result.append(QString::fromLatin1(name));
    return result;
}

// Key names are compared with case, so they must be spelled exactly as in the columns. COD_MONE of
// GN_MONED, for instance, is declared without required() and becomes NOT NULL here. SQLite needs
// this spelled out, because it otherwise accepts nulls in most primary keys.
TableDef table(const char* name, QList<ColumnDef> columns,
               std::initializer_list<const char*> primaryKey, QList<QStringList> uniqueKeys = {}) {
    TableDef def{QString::fromLatin1(name), std::move(columns), names(primaryKey),
                 std::move(uniqueKeys), TableStore::Shared};
    // Key columns never hold nulls, on either engine.
    for (ColumnDef& c : def.columns)
        if (def.primaryKey.contains(c.name))
            c.required = true;
    return def;
}

// Moves a finished definition out of the Shared store that table() gives it. In the SQL built here
// only Secret makes a difference, and only on SQLite.
TableDef store(TableStore where, TableDef def) {
    def.store = where;
    return def;
}

TableDef sentStatementsTable() {
    return table("ZV_CORRE",
                 {smallint("COD_EMPR"), smallint("ANO_PROC"), real("COD_EMPL"),
                  fixed("NRO_CONT", 12), text("TIP_LIQU", 1), integer("SEC_LIQU"),
                  text("DIG_ESTA", 64), text("EML_DEST", 100), required(dateTime("FEC_ENVI")),
                  required(text("COD_USUA", 8)), text("MSG_IDEN", 255)},
                 {"COD_EMPR", "ANO_PROC", "COD_EMPL", "NRO_CONT", "TIP_LIQU", "SEC_LIQU",
                  "DIG_ESTA", "EML_DEST"});
}

QList<TableDef> buildCatalogue() {
    QList<TableDef> tables;

    // PTU records, one per contract and liquidation.
    tables.append(
        table("NM_RUVEL",
              {fixed("ACT_USUA", 8),
               fixed("ACT_ESTA", 1),
               dateTime("ACT_HORA"),
               smallint("COD_EMPR"),
               required(smallint("ANO_PROC")),
               real("COD_EMPL"),
               fixed("NRO_CONT", 12),
               real("SAL_ANUA"),
               smallint("DIA_LABO"),
               smallint("DIA_NOLA"),
               real("FAC_DIAS"),
               real("PTU_DIAS"),
               real("FAC_SALA"),
               real("PTU_SALA"),
               dateTime("FEC_PAGO"),
               integer("CAS_CONT"),
               text("ADJ_GUID", 36),
               required(text("TIP_LIQU", 1)),
               required(integer("SEC_LIQU")),
               required(text("EST_LIQU", 1))},
              {"ACT_HORA", "COD_EMPR", "COD_EMPL", "NRO_CONT"},
              // The duplicate that the module's rules refuse.
              {names({"COD_EMPR", "COD_EMPL", "NRO_CONT", "ANO_PROC", "TIP_LIQU", "SEC_LIQU"})}));

    // Parameters of a liquidation: what is distributed and the totals of its records.
    tables.append(
        table("NM_PAPTU",
              {smallint("COD_EMPR"), smallint("ANO_EJER"), text("TIP_LIQU", 1), integer("SEC_LIQU"),
               real("REN_NETA"), integer("DIA_TRAB"), real("VAL_SALA"), real("PTU_PORC"),
               real("PTU_VALR"), real("COD_TERC"), text("RUT_FIRM", 150), text("PRO_CERR", 1)},
              {"COD_EMPR", "ANO_EJER", "TIP_LIQU", "SEC_LIQU"}));

    tables.append(table(
        "GN_EMPRE",
        {smallint("COD_EMPR"), text("INI_EMPR", 10), required(text("NOM_EMPR", 100)),
         blob("BMP_REPO"), text("NIT_EMPR", 20), smallint("PAI_EMPR"), text("DIR_EMPR", 150),
         smallint("COD_MONE"), fixed("IDE_ALNU", 1), smallint("COD_LANG"), fixed("EMP_DEFA", 1),
         // Mail server of the default company.
         text("SER_CORR", 100), integer("PUE_RTOC"), fixed("USA_ESSL", 1), fixed("USA_EXCH", 1),
         fixed("USA_ETLS", 1), fixed("USA_GMAI", 1), smallint("VER_TLSS")},
        {"COD_EMPR"}));

    tables.append(table("GN_MONED",
                        {smallint("COD_MONE"), required(text("NOM_MONE", 50)), text("INI_MONE", 5),
                         text("SIM_MONE", 5)},
                        {"COD_MONE"}));

    tables.append(table(
        "GN_TERCE",
        {smallint("COD_EMPR"), real("COD_TERC"), text("NOM_TERC", 100), text("APE_TERC", 100)},
        {"COD_EMPR", "COD_TERC"}));

    tables.append(table("BI_EMPLE",
                        {smallint("COD_EMPR"), real("COD_EMPL"), required(text("NOM_EMPL", 70)),
                         required(text("APE_EMPL", 40)), text("TIP_DOCU", 2), text("REL_EMPL", 20),
                         text("COD_INTE", 20), fixed("SEX_EMPL", 1), text("NAC_IONA", 30),
                         date("FEC_NACI"), fixed("EST_CIVI", 1),
                         // Residence: keys of GN_DIVIP.
                         smallint("PAI_RESI"), smallint("DPT_RESI"), smallint("MPI_RESI"),
                         smallint("LOC_RESI"), text("EML_EMPL", 100), text("EML_INST", 100)},
                        {"COD_EMPR", "COD_EMPL"}));

    tables.append(table(
        "BI_CARGO", {smallint("COD_EMPR"), text("COD_CARG", 10), required(text("NOM_CARG", 40))},
        {"COD_EMPR", "COD_CARG"}));

    tables.append(table(
        "NM_CONTR",
        {smallint("COD_EMPR"), real("COD_EMPL"), fixed("NRO_CONT", 12), text("COD_CARG", 10),
         required(fixed("IND_ACTI", 1)), dateTime("FEC_CONT"), dateTime("FEC_INGR"),
         // What the additional filters of the query by example select on.
         text("COD_CCOS", 20), text("COD_CENP", 10), text("COD_AREA", 10), text("COD_GPRO", 10),
         smallint("COD_TNOM"), text("TIP_CONT", 2), text("TIP_SALA", 2), text("FOR_PAGO", 2),
         smallint("COD_ARBO"), text("IDE_ARBO", 20), text("COD_NIV1", 10), text("COD_NIV2", 10),
         text("COD_NIV3", 10), text("COD_NIV4", 10), text("COD_NIV5", 10), text("COD_NIV6", 10),
         text("COD_NIV7", 10), smallint("RMT_NIVE")},
        {"COD_EMPR", "COD_EMPL", "NRO_CONT"}));

    tables.append(table("GN_DIVIP",
                        {smallint("COD_PAIS"), smallint("COD_DPTO"), smallint("COD_MPIO"),
                         smallint("COD_LOCA"), required(text("NOM_MPIO", 30))},
                        {"COD_PAIS", "COD_DPTO", "COD_MPIO", "COD_LOCA"}));

    tables.append(table("NM_VARIG",
                        {smallint("COD_EMPR"), text("COD_VARI", 20), text("VAL_VARI", 100)},
                        {"COD_EMPR", "COD_VARI"}));

    // Users. Their passwords are not here: only hashes, in ZV_CREDE.
    tables.append(table("GN_USUAR",
                        {text("COD_USUA", 8), required(fixed("TIP_USUA", 1)), text("PER_USUA", 9),
                         smallint("COD_LANG"), text("NOM_USUA", 100), text("USU_MBOX", 100),
                         // The mailbox's own password, kept enciphered by the suite.
                         text("PAS_MBOX", 255)},
                        {"COD_USUA"}));

    tables.append(
        table("GN_UEMPR", {text("COD_USUA", 8), smallint("COD_EMPR")}, {"COD_USUA", "COD_EMPR"}));

    tables.append(table("GN_WEBSE",
                        {text("TIP_SERV", 3), integer("RMT_SERV"), required(text("WES_URLU", 255)),
                         text("DES_SERV", 100)},
                        {"TIP_SERV", "RMT_SERV"}));

    // Append-only change log, addressed by position: the first eight columns keep their order.
    tables.append(table("GN_LOGBO",
                        {required(fixed("LOG_TIPO", 1)), text("LOG_USUA", 8),
                         required(dateTime("LOG_FECH")), text("LOG_TABL", 100), memo("LOG_REGI"),
                         text("LOG_IPDI", 45), text("LOG_TERM", 64), real("COD_EMPL")},
                        {}));

    // Progress of long server processes, polled by the clients.
    tables.append(
        table("GN_RGPRO",
              {required(integer("RMT_IPRO")), required(smallint("COD_EMPR")), real("COD_EMPL"),
               text("NOM_EMPL", 128), integer("NRO_REGI"), required(text("COD_USUA", 8)),
               required(text("COD_PROG", 8)), text("RES_RGPR", 1), text("DES_RGPR", 255),
               dateTime("FEC_RGPR"), real("NUM_RGPR")},
              {}));
    tables.append(table("GN_TOTRG",
                        {required(integer("RMT_IPRO")), required(smallint("COD_EMPR")),
                         required(text("COD_USUA", 8)), required(text("COD_PROG", 8)),
                         integer("NRO_REGI"), real("NUM_RGPR"), dateTime("FEC_RGPR")},
                        {}));

    tables.append(
        table("GN_CWORD",
              auditColumns() + QList<ColumnDef>{fixed("FOR_CWOR", 20), integer("RMT_CWOR"),
                                                fixed("NOM_CWOR", 50), fixed("RUT_PLAN", 150),
                                                fixed("RUT_DATA", 150), fixed("CAM_GENE", 255)},
              {"FOR_CWOR", "RMT_CWOR"}));

    tables.append(table("GN_DREPO",
                        auditColumns() + QList<ColumnDef>{text("FOR_DREP", 20), integer("RMT_DREP"),
                                                          text("NOM_DREP", 100),
                                                          text("RUT_DREP", 150), blob("REP_PLAN")},
                        {"FOR_DREP", "RMT_DREP"}));

    tables.append(table("GN_DGRAF",
                        auditColumns() + QList<ColumnDef>{text("FOR_DGRA", 20), integer("RMT_DGRA"),
                                                          text("NOM_DGRA", 100)},
                        {"FOR_DGRA", "RMT_DGRA"}));

    tables.append(table("GN_REGLA",
                        auditColumns() + QList<ColumnDef>{text("FOR_REGL", 20), integer("RMT_REGL"),
                                                          text("NOM_REGL", 100)},
                        {"FOR_REGL", "RMT_REGL"}));

    tables.append(table(
        "GN_PROGR",
        {text("COD_PROG", 20), text("NOM_PROG", 100), text("RUT_PROG", 255), text("RTF_HELP", 150)},
        {"COD_PROG"}));

    // Feature flags of a program.
    tables.append(table("GN_DDIGI",
                        {text("COD_PROG", 20), text("COD_VARI", 20), text("VAL_VARI", 100)},
                        {"COD_PROG", "COD_VARI"}));

    tables.append(
        table("GN_NOTAS",
              QList<ColumnDef>{
                  fixed("FOR_NOTA", 30),  integer("RMT_NOTA"),   fixed("CAM_NOTA", 8),
                  fixed("CON_CAMP", 255), fixed("ALE_NOTA", 1),  fixed("TIP_ALER", 1),
                  dateTime("FEC_ALER"),   fixed("CUM_ALER", 1),  required(fixed("TEM_NOTA", 50)),
                  fixed("PRI_ALER", 1),   fixed("COR_ALER", 1),  fixed("USU_NOTA", 8),
                  fixed("USU_ALTE", 8),   dateTime("FEC_NOTA"),  fixed("DES_NOT1", 50),
                  fixed("DES_NOT2", 50),  fixed("DES_NOT3", 50), fixed("DES_NOT4", 50),
                  fixed("DES_NOT5", 50),  fixed("MOS_NOTA", 1),  memo("LIT_NOTA")} +
                  auditColumns(),
              {"FOR_NOTA", "RMT_NOTA"}));

    tables.append(
        table("GN_NFILE",
              auditColumns() + QList<ColumnDef>{fixed("FOR_NOTA", 30), integer("RMT_NOTA"),
                                                fixed("RUT_FILE", 250), fixed("DES_FILE", 255)},
              {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"}));

    tables.append(
        table("GN_CONOT",
              auditColumns() + QList<ColumnDef>{fixed("FOR_NOTA", 30), integer("RMT_NOTA"),
                                                smallint("COD_EMPR"), real("COD_EMPL")},
              {"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"}));

    // The server's own tables; client statements never reach them.
    tables.append(store(
        TableStore::Secret,
        table("ZV_CREDE", {text("COD_USUA", 8), required(text("PWD_HASH", 255))}, {"COD_USUA"})));
    tables.append(
        store(TableStore::Server, table("ZV_SCHEMA", {required(integer("VERSION"))}, {})));
    // The statements the mail server accepted: a mailing run again skips them. The digest is of
    // the statement's values, so that a changed statement goes out again.
    tables.append(store(TableStore::Server, sentStatementsTable()));
    tables.append(store(TableStore::Server,
                        table("ZV_DICCI",
                              {text("COD_PROG", 20), smallint("COD_LANG"), smallint("MOD_TRAD"),
                               text("TXT_ORIG", 500), text("TXT_TRAD", 500)},
                              {"COD_PROG", "COD_LANG", "MOD_TRAD", "TXT_ORIG"})));
    return tables;
}

// Carries no index name: schemaStatements numbers the indexes of each table in list order.
struct IndexDef {
    QString table;
    QStringList columns;
};

// Indexes for the module's frequent queries beyond what the keys already cover.
const QList<IndexDef>& indexes() {
    // The keys of NM_RUVEL do not serve these searches well: the primary key starts with ACT_HORA,
    // and in the unique key ANO_PROC comes only after COD_EMPL and NRO_CONT. GN_RGPRO and GN_TOTRG
    // have no key at all. Add new entries after the existing ones of the same table, or the
    // generated names of those change.
    static const QList<IndexDef> list{
        {QStringLiteral("NM_RUVEL"), names({"COD_EMPR", "ANO_PROC"})},
        {QStringLiteral("NM_RUVEL"), names({"COD_EMPR", "ACT_HORA"})}, // audit-date filter
        {QStringLiteral("GN_RGPRO"), names({"RMT_IPRO", "COD_EMPR"})},
        {QStringLiteral("GN_TOTRG"), names({"RMT_IPRO", "COD_EMPR"})},
    };
    return list;
}

// The pointers lead into the static list of tableCatalogue and stay valid because that list is
// never modified.
struct Lookup {
    QHash<QString, const TableDef*> tables;   // by upper-case name
    QHash<QString, const ColumnDef*> columns; // by upper-case name, first occurrence
};

const Lookup& lookup() {
    // Built once, on the first search. The call to tableCatalogue completes the list first, so the
    // list also outlives these pointers at exit. buildCatalogue must not call findTable or
    // findColumn, since that would re-enter an initialisation still under way.
    static const Lookup built = [] {
        Lookup result;
        for (const TableDef& def : tableCatalogue()) {
            result.tables.insert(def.name, &def);
            // The test is needed because insert would replace the earlier entry, and the last
            // table would win instead of the first.
            for (const ColumnDef& c : def.columns)
                if (!result.columns.contains(c.name))
                    result.columns.insert(c.name, &c);
        }
        return result;
    }();
    return built;
}

// For NOM_MONE with size 50, SQLite gets VARCHAR(50) CHECK (length(NOM_MONE) <= 50) and PostgreSQL
// gets VARCHAR(50). A null passes the check, so optional columns stay optional.
QString columnType(Engine engine, const ColumnDef& def) {
    const bool sqlite = engine == Engine::SQLite;
    switch (def.type) {
    case FieldType::String:
    case FieldType::FixedChar:
        // SQLite ignores declared sizes: the check refuses what PostgreSQL refuses.
        return sqlite ? QStringLiteral("VARCHAR(%1) CHECK (length(%2) <= %1)")
                            .arg(def.size)
                            .arg(def.name)
                      : QStringLiteral("VARCHAR(%1)").arg(def.size);
    case FieldType::Smallint:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Largeint:
        return QStringLiteral("BIGINT");
    case FieldType::Float:
        return sqlite ? QStringLiteral("REAL") : QStringLiteral("DOUBLE PRECISION");
    // SQLite has no date type, and a column declared DATE or TIMESTAMP there would get numeric
    // affinity; TEXT keeps the value as it was written.
    case FieldType::Date:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("DATE");
    case FieldType::DateTime:
        return sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Blob:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA");
    // Reached when the SQL is generated, not when the catalogue is built, so a column of an
    // unsupported type makes the whole of schemaStatements fail.
    default:
        throw Exception(QStringLiteral("The catalogue has no column type for %1").arg(def.name));
    }
}

} // namespace

QString createTableStatement(Engine engine, const TableDef& def) {
    QStringList parts;
    for (const ColumnDef& c : def.columns)
        parts.append(c.name + u' ' + columnType(engine, c) +
                     (c.required ? QStringLiteral(" NOT NULL") : QString()));
    // Tables such as GN_LOGBO and ZV_SCHEMA have an empty key and get no constraint.
    if (!def.primaryKey.isEmpty())
        parts.append(QStringLiteral("CONSTRAINT PK_%1 PRIMARY KEY (%2)")
                         .arg(def.name, def.primaryKey.join(QStringLiteral(", "))));
    // Numbered from 1 in list order, so the only unique key of NM_RUVEL becomes UQ_NM_RUVEL_1.
    for (qsizetype i = 0; i < def.uniqueKeys.size(); ++i)
        parts.append(QStringLiteral("CONSTRAINT UQ_%1_%2 UNIQUE (%3)")
                         .arg(def.name)
                         .arg(i + 1)
                         .arg(def.uniqueKeys[i].join(QStringLiteral(", "))));
    // In SQLite the prefix names a database of the connection, so the one called secretSchema must
    // be attached before this statement runs. PostgreSQL gets the plain name.
    const QString name = engine == Engine::SQLite && def.store == TableStore::Secret
                             ? QLatin1String(secretSchema) + u'.' + def.name
                             : def.name;
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
        .arg(name, parts.join(QStringLiteral(",\n  ")));
}

// The suffix goes after the complete name, extension included: data.db gives data.db.credentials,
// in the same directory.
QString secretFileOf(const QString& sqliteFile) {
    return sqliteFile + QStringLiteral(".credentials");
}

// Ignores case and surrounding blanks, and returns null for an unknown name. The pointer leads
// into this definition's own list, so it must not be kept longer than the definition, which
// matters when calling this on a copy.
const ColumnDef* TableDef::column(const QString& name) const {
    for (const ColumnDef& c : columns)
        if (c.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QList<TableDef>& tableCatalogue() {
    static const QList<TableDef> tables = buildCatalogue();
    return tables;
}

// Null when there is no such table. The name must come without schema or quotes. Tables of every
// store are found, Secret and Server included, so a caller working for a client has to look at the
// store itself.
const TableDef* findTable(const QString& name) {
    return lookup().tables.value(name.trimmed().toUpper());
}

// Searches across all tables, so the answer describes the first one with that name: COD_PROG gives
// the 8 characters of GN_RGPRO, not the 20 of GN_PROGR. When the table is known, TableDef::column
// gives its own definition.
const ColumnDef* findColumn(const QString& name) {
    return lookup().columns.value(name.trimmed().toUpper());
}

int schemaVersion() {
    return 3;
}

// All tables come before the indexes, because CREATE INDEX needs its table to exist. The
// statements have no IF NOT EXISTS, so they fail where the tables are already present.
QStringList schemaStatements(Engine engine) {
    QStringList statements;
    for (const TableDef& def : tableCatalogue())
        statements.append(createTableStatement(engine, def));
    // A missing entry starts at 0 and is incremented before use, giving IX_NM_RUVEL_1 and
    // IX_NM_RUVEL_2, then IX_GN_RGPRO_1. The table name is part of the index name because both
    // engines want index names unique across a schema, not just within a table.
    QHash<QString, int> counts;
    for (const IndexDef& index : indexes())
        statements.append(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)")
                              .arg(index.table)
                              .arg(++counts[index.table])
                              .arg(index.columns.join(QStringLiteral(", "))));
    return statements;
}

} // namespace cnm::server
