#pragma once

#include "platform/FieldType.h"
#include "server/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cnm::server {

struct ColumnDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of String / FixedChar columns
    bool required = false;
};

// Who reaches a table's rows.
enum class TableStore {
    Shared, // the business tables, which clients read and write under their rights
    Server, // the server's own, never reached by client statements
    Secret, // the server's secrets: on SQLite in a database file of their own
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<QStringList> uniqueKeys;
    TableStore store = TableStore::Shared;

    const ColumnDef* column(const QString& name) const; // case-insensitive; null if absent
};

// Every table of the server, with the types the clients rely on. The DDL of both engines is
// generated from it, and result columns take their types from it, so that SQLite and PostgreSQL
// give the same values.
const QList<TableDef>& tableCatalogue();
const TableDef* findTable(const QString& name); // case-insensitive; null if absent
// The type of a column name wherever it appears (the suite gives one column name one type).
const ColumnDef* findColumn(const QString& name);

// The current schema version; migrations raise a stored version up to it.
int schemaVersion();

// The schema name under which the server's own SQLite connections attach the file of the
// Secret tables, and that file for a database file.
inline constexpr char secretSchema[] = "credentials";
QString secretFileOf(const QString& sqliteFile);

// The CREATE TABLE statement of one table for an engine (Secret tables go to secretSchema on
// SQLite).
QString createTableStatement(Engine engine, const TableDef& def);

// CREATE TABLE / CREATE INDEX statements of the whole catalogue for an engine.
// Storage, the same on both engines unless noted:
//   String, FixedChar  VARCHAR(size), never blank-padded (SQLite also checks the size)
//   Smallint, Integer, Largeint  SMALLINT, INTEGER, BIGINT
//   Float      DOUBLE PRECISION (SQLite: REAL)
//   Date       DATE (SQLite: TEXT "yyyy-MM-dd")
//   DateTime   TIMESTAMP without time zone, local time (SQLite: TEXT "yyyy-MM-dd HH:mm:ss.zzz")
//   Memo       TEXT
//   Blob       BYTEA (SQLite: BLOB)
// Both engines accept the SQLite text forms when binding dates and date-times. Names are not
// quoted: PostgreSQL reports tables and columns in lower case.
QStringList schemaStatements(Engine engine);

} // namespace cnm::server
