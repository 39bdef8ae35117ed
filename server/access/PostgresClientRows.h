#pragma once

#include "server/access/ClientRows.h"
#include "server/access/RepeatedText.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <libpq-fe.h>

namespace cnm::server {

// How Qt's driver types the values of a column (see the source).
enum class PostgresValueKind : quint8;

// The rows of one statement sent with libpq on the handle under Qt's PostgreSQL driver, in
// single-row mode, in text form. The values are those of Qt's driver, read the way it reads
// them with the connection's settings (ISO dates, numbers as doubles), except that a
// timestamp without a time zone is its stored wall-clock value, never taken through local
// time.
class PostgresClientRows final : public ClientRows {
public:
    // Raises the connection's error for a failed statement, by its SQLSTATE and the text that
    // Qt's driver would give.
    using Fail = std::function<void(const QString& state, const QString& text)>;

    // Sends `sql`, whose parameters are $1, $2…, with `values` bound in order, and waits for
    // its first row or its end.
    PostgresClientRows(PGconn* connection, const QByteArray& sql, const QList<QVariant>& values,
                       Fail fail);
    // Reads what is left of the result, so that the connection serves the next statement.
    ~PostgresClientRows() override;
    PostgresClientRows(const PostgresClientRows&) = delete;
    PostgresClientRows& operator=(const PostgresClientRows&) = delete;

    int columnCount() const override { return int(names_.size()); }
    QString columnName(int column) const override { return names_[column]; }
    FieldType declaredType(int column) const override;
    bool next() override;
    Variant value(int column, FieldType type) const override;

private:
    // Takes a result that is not a row: the end, or an error, which it raises.
    void finish(PGresult* result);
    void discardRest();
    QVariant driverValue(int column) const;

    PGconn* connection_;
    Fail fail_;
    PGresult* row_ = nullptr;
    bool firstRowWaits_ = false;
    bool done_ = false;
    QStringList names_;
    QList<PostgresValueKind> kinds_;
    mutable QList<RepeatedText> texts_; // per column
};

} // namespace cnm::server
