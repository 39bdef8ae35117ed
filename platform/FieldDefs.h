#pragma once

#include "platform/Exceptions.h"
#include "platform/FieldType.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <deque>
#include <type_traits>
#include <utility>

namespace cnm {

// The structure of one column of a dataset, as a provider describes it in a data packet or a
// delta, or as code declares it for an in-memory dataset.
struct FieldDef {
    QString Name;
    FieldType DataType = FieldType::Unknown;
    int Size = 0; // characters for text, 0 otherwise
    bool Required = false;
    bool InKey = false;
    bool ReadOnly = false;
};

enum class IndexOption : quint8 {
    Primary = 0x1,
    Unique = 0x2,
    Descending = 0x4,
    CaseInsensitive = 0x8,
};
Q_DECLARE_FLAGS(IndexOptions, IndexOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(IndexOptions)

struct IndexDef {
    QString Name;
    QString Fields; // "A;B"
    IndexOptions Options;

    bool isUnique() const {
        return Options.testAnyFlags(IndexOption::Primary | IndexOption::Unique);
    }
};

// An ordered list of definitions looked up by name without regard to case. Elements keep their
// addresses while the list grows.
template <class Definition> class DefinitionList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

    int IndexOf(const QString& name) const {
        for (int i = 0; i < Count(); ++i) {
            if (items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
                return i;
            }
        }
        return -1;
    }

    // Raises EDatabaseError when there is no definition of that name.
    Definition& Find(const QString& name) {
        int index = IndexOf(name);
        if (index < 0) {
            throw EDatabaseError(QStringLiteral("%1 '%2' not found").arg(kindName(), name));
        }
        return items_[index];
    }

    Definition& operator[](int index) { return items_.at(index); }
    const Definition& operator[](int index) const { return items_.at(index); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    QList<Definition> toList() const { return QList<Definition>(begin(), end()); }

protected:
    Definition& append(Definition definition) {
        if (IndexOf(definition.Name) >= 0) {
            throw EDatabaseError(QStringLiteral("Duplicate %1 name '%2'")
                                     .arg(kindName().toLower(), definition.Name));
        }
        return items_.emplace_back(std::move(definition));
    }

private:
    static QString kindName() {
        return std::is_same_v<Definition, FieldDef> ? QStringLiteral("Field")
                                                    : QStringLiteral("Index");
    }

    std::deque<Definition> items_;
};

class FieldDefs : public DefinitionList<FieldDef> {
public:
    FieldDef& Add(const QString& name, FieldType type, int size = 0, bool required = false) {
        return append(FieldDef{name, type, size, required, false, false});
    }
    FieldDef& Add(const FieldDef& definition) { return append(definition); }

    // Raises EDatabaseError for two definitions of one name.
    static FieldDefs fromList(const QList<FieldDef>& definitions) {
        FieldDefs result;
        for (const FieldDef& definition : definitions) {
            result.Add(definition);
        }
        return result;
    }
};

class IndexDefs : public DefinitionList<IndexDef> {
public:
    IndexDef& Add(const QString& name, const QString& fields, IndexOptions options = {}) {
        return append(IndexDef{name, fields, options});
    }
};

} // namespace cnm
