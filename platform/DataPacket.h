#pragma once

#include "platform/FieldDefs.h"
#include "platform/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cnm {

// The rows a provider returns: the field definitions once, then one value per field and row.
struct DataPacket {
    QList<FieldDef> fields;
    QList<QList<Variant>> rows;
};

// A parameter of a provider's statement, bound by name.
struct ProviderParam {
    QString name;
    FieldType type = FieldType::Unknown;
    Variant value;
};

enum class UpdateKind : quint8 { Modify, Insert, Delete };

// One changed row of a delta. `originalValues` are the values the client read (empty for an
// insert); `newValues` the values to write (empty for a delete). In a modification a new value
// left Empty means "unchanged".
struct DeltaRow {
    UpdateKind kind = UpdateKind::Modify;
    QList<Variant> originalValues;
    QList<Variant> newValues;
};

struct Delta {
    QList<FieldDef> fields;
    QList<DeltaRow> rows;
};

// A row of a delta that the provider could not apply.
struct ReconcileError {
    int row = 0; // index into Delta::rows
    UpdateKind kind = UpdateKind::Modify;
    QString message;
    QList<Variant> currentValues; // the row as the database holds it now, when it still exists
};

} // namespace cnm
