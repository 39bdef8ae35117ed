#pragma once

#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace cnm {

class ClientDataSet;

// The display values of one look-up table by key, read for many keys with one statement on the
// scratch dataset and kept until forgotten. A key that no row answers is kept with no values, as
// a look-up that finds nothing shows empty texts.
class BatchedLookup {
public:
    struct KeyColumn {
        QString name; // as the statement names it ("E.COD_EMPL")
        FieldType type;
    };
    // One value per key column.
    using Key = QList<Variant>;

    // `select` reads the key columns, in the order given, then the value columns, and has no
    // WHERE clause: the keys asked for make it.
    BatchedLookup(QString select, QList<KeyColumn> keyColumns);

    bool contains(const Key& key) const;
    // The texts of the value columns for a key read already; empty when no row answered it.
    QStringList values(const Key& key) const;
    // Reads the keys not read yet, all in one statement; reads nothing when every key is known.
    void read(ClientDataSet& scratch, const QList<Key>& keys);
    void forget() { values_.clear(); }

private:
    // The key's values as its columns' parameters take them, and as one text.
    Key typed(const Key& key) const;
    QString textOf(const Key& typedKey) const;

    QString select_;
    QList<KeyColumn> keyColumns_;
    QHash<QString, QStringList> values_;
};

} // namespace cnm
