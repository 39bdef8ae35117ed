#pragma once

#include "components/QbeCondition.h"
#include "components/QbeStatement.h"
#include "platform/FieldType.h"

#include <QList>
#include <QStringList>

namespace cnm {

class Fields;

struct QbeFieldListOptions {
    QStringList excluded;      // field names never offered
    bool offerCompany = false; // COD_EMPR is offered only when the statement is re-read
    bool auditor = false;      // the change-stamp fields are offered to auditors only
};

// "S" string, "D" date, "M" memo, "I" any other.
QChar qbeTypeLetter(FieldType type);

// One row per field the user may query, in field order, keeping what was typed before for
// the same field.
QList<QbeFieldEntry> qbeFieldEntries(const Fields& fields, const QbeStatementShape& shape,
                                     const QbeFieldListOptions& options,
                                     const QList<QbeFieldEntry>& previous = {});

} // namespace cnm
