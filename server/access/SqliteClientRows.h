#pragma once

#include "server/access/ClientRows.h"
#include "server/access/RepeatedText.h"

#include <QList>
#include <QVariant>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace cnm::server {

// The rows of a prepared SQLite statement, stepped on the connection's own handle. The values
// are those of Qt's SQLite driver: the storage class of each value decides, and a column's
// declared type, or else the storage class of its first value, is the type of a column of
// unknown values.
class SqliteClientRows final : public ClientRows {
public:
    // Takes `statement`; `fail` raises the connection's error for a bind or step that failed,
    // with the text given or else the engine's own.
    SqliteClientRows(sqlite3_stmt* statement, std::function<void(const QString&)> fail);

    // Binds `values` in order, as Qt's driver binds them.
    void bind(const QList<QVariant>& values);
    SqliteClientRows(const SqliteClientRows&) = delete;
    SqliteClientRows& operator=(const SqliteClientRows&) = delete;

    int columnCount() const override { return columns_; }
    QString columnName(int column) const override;
    FieldType declaredType(int column) const override;
    bool next() override;
    Variant value(int column, FieldType type) const override;

private:
    QVariant driverValue(int column) const;
    QString text(int column) const;

    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> owned_;
    sqlite3_stmt* statement_;
    std::function<void(const QString&)> fail_;
    int columns_;
    QList<int> firstRowTypes_;
    mutable QList<RepeatedText>
        texts_; // per column // storage classes of the first row, as the driver types columns
};

} // namespace cnm::server
