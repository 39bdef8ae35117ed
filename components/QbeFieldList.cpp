/*
 * Builds the dialog's rows from a dataset's fields and the shape of its statement. Each field that
 * passes the filter gets a reference that fits the statement (bare, qualified by an alias or taken
 * from the select list), a type letter and the expression typed for it before. Earlier expressions
 * are looked up by a shortened column name, so they survive a change of qualifier between two
 * calls.
 */
#include "components/QbeFieldList.h"

#include "platform/Field.h"
#include "platform/Fields.h"

#include <QHash>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// Typed expressions are kept by field name, as the suite's eight-character column names.
QString expressionKey(const QString& reference) {
    // "e.cod_empl" and "COD_EMPL" both give the key "COD_EMPL"; a longer name counts by its first
    // eight characters.
    return reference.section(u'.', -1).toUpper().left(8);
}

bool isOffered(const Field& field, const QbeFieldListOptions& options) {
    const QString name = field.FieldName().toUpper();
    if (field.isCalculated() || field.DataType() == FieldType::Blob || !field.Visible() ||
        name == "ADJ_GUID"_L1 || options.excluded.contains(name, Qt::CaseInsensitive))
        return false;
    if (name == "COD_EMPR"_L1)
        return options.offerCompany;
    if (name == "ACT_USUA"_L1 || name == "ACT_HORA"_L1 || name == "ACT_ESTA"_L1)
        return options.auditor;
    return true;
}

} // namespace

QChar qbeTypeLetter(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return u'S';
    case FieldType::Date:
    case FieldType::DateTime:
        return u'D';
    case FieldType::Memo:
        return u'M';
    default:
        return u'I';
    }
}

QList<QbeFieldEntry> qbeFieldEntries(const Fields& fields, const QbeStatementShape& shape,
                                     const QbeFieldListOptions& options,
                                     const QList<QbeFieldEntry>& previous) {
    QHash<QString, QString> typed;
    for (const QbeFieldEntry& entry : previous)
        typed.insert(expressionKey(entry.reference), entry.expression);
    QList<QbeFieldEntry> entries;
    for (int i = 0; i < fields.Count(); ++i) {
        const Field& field = fields[i];
        if (!isOffered(field, options))
            continue;
        QString reference = field.FieldName();
        // Select items are found by position, so i must count the skipped fields too. A field past
        // the end of the list falls back to the alias or its bare name.
        if (shape.join && i < shape.selectItems.size())
            reference = shape.selectItems[i];
        else if (shape.alias)
            reference = shape.companyTable + u'.' + field.FieldName();
        entries.append({reference, field.DisplayLabel(), qbeTypeLetter(field.DataType()),
                        typed.value(expressionKey(reference))});
    }
    return entries;
}

} // namespace cnm
