/*
 * Answers look-ups by key from a hash that read() fills, asking for all the unknown keys in one
 * SELECT with one WHERE alternative per key. A key passes through typed() and then textOf() both
 * when it is asked for and when its row comes back, so the two meet as the same text whatever
 * Variant type each side used. contains() and values() look only in the hash, so read() has to run
 * for a key before values() can answer it.
 */
#include "ptu/BatchedLookup.h"

#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"

#include <QSet>

namespace cnm {

BatchedLookup::BatchedLookup(QString select, QList<KeyColumn> keyColumns)
    : select_(std::move(select)), keyColumns_(std::move(keyColumns)) {}

// Brings each value to its column's type, so an integer 7 and a double 7.0 given for a Float
// column become one key. A key of the wrong size throws here, before keyColumns_ is indexed by
// position.
BatchedLookup::Key BatchedLookup::typed(const Key& key) const {
    if (key.size() != keyColumns_.size())
        throw Exception(QStringLiteral("A look-up key needs %1 values").arg(keyColumns_.size()));
    Key result;
    for (qsizetype i = 0; i < key.size(); ++i) {
        switch (keyColumns_[i].type) {
        case FieldType::Smallint:
            result.append(Variant::fromSmallint(static_cast<qint16>(key[i].toInt())));
            break;
        case FieldType::Float:
            result.append(Variant(key[i].toDouble()));
            break;
        default:
            result.append(Variant(key[i].toString()));
            break;
        }
    }
    return result;
}

QString BatchedLookup::textOf(const Key& typedKey) const {
    QStringList parts;
    for (qsizetype i = 0; i < typedKey.size(); ++i) {
        const Variant& value = typedKey[i];
        switch (keyColumns_[i].type) {
        case FieldType::Smallint:
            parts.append(QString::number(value.toInt()));
            break;
        case FieldType::Float:
            // Seventeen significant digits keep any two different doubles apart, and whole numbers
            // stay short: 1234 gives "1234".
            parts.append(QString::number(value.toDouble(), 'g', 17));
            break;
        default:
            parts.append(value.toString());
            break;
        }
    }
    return parts.join(QChar(0x1F)); // a separator no key text holds
}

bool BatchedLookup::contains(const Key& key) const {
    return values_.contains(textOf(typed(key)));
}

QStringList BatchedLookup::values(const Key& key) const {
    return values_.value(textOf(typed(key)));
}

void BatchedLookup::read(ClientDataSet& scratch, const QList<Key>& keys) {
    QList<Key> wanted;
    QSet<QString> asked;
    for (const Key& key : keys) {
        Key value = typed(key);
        const QString text = textOf(value);
        // values_ rules out keys answered by an earlier call, asked those repeated within this
        // one, so each alternative of the statement is a different key.
        if (!values_.contains(text) && !asked.contains(text)) {
            asked.insert(text);
            wanted.append(std::move(value));
        }
    }
    if (wanted.isEmpty())
        return;

    // One alternative of bound parameters per key: the texts never reach the statement.
    const qsizetype columns = keyColumns_.size();
    auto parameter = [](qsizetype key, qsizetype column) {
        return QStringLiteral("K%1_%2").arg(key).arg(column);
    };
    QStringList alternatives;
    for (qsizetype key = 0; key < wanted.size(); ++key) {
        QStringList equalities;
        for (qsizetype column = 0; column < columns; ++column)
            equalities.append(
                QStringLiteral("%1 = :%2").arg(keyColumns_[column].name, parameter(key, column)));
        alternatives.append(u'(' + equalities.join(QStringLiteral(" AND ")) + u')');
    }
    scratch.Close();
    scratch.setCommandText(select_ + QStringLiteral(" WHERE ") +
                           alternatives.join(QStringLiteral(" OR ")));
    for (qsizetype key = 0; key < wanted.size(); ++key)
        for (qsizetype column = 0; column < columns; ++column) {
            Param& param = scratch.Params().ParamByName(parameter(key, column));
            param.setDataType(keyColumns_[column].type);
            param.setValue(wanted[key][column]);
        }
    scratch.Open();
    for (scratch.First(); !scratch.Eof(); scratch.Next()) {
        Key found;
        for (qsizetype column = 0; column < columns; ++column)
            found.append(scratch.Fields()[static_cast<int>(column)].Value());
        // The key columns come first in the row, so with two of them field 2 becomes text 0.
        QStringList texts;
        for (int field = static_cast<int>(columns); field < scratch.FieldCount(); ++field)
            texts.append(scratch.Fields()[field].AsString());
        // The first row of a key answers it, as a look-up of that key alone shows.
        const QString text = textOf(typed(found));
        if (!values_.contains(text))
            values_.insert(text, texts);
    }
    scratch.Close();
    // Keys without a row are stored with an empty list: contains() then holds for them and the
    // next read() does not ask again.
    for (const Key& key : wanted) {
        const QString text = textOf(key);
        if (!values_.contains(text))
            values_.insert(text, {});
    }
}

} // namespace cnm
