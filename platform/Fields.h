#pragma once

#include "platform/Field.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace cnm {

// The fields of a dataset in display order. Looking a field up by name ignores case and costs
// one hash lookup.
class Fields {
public:
    class iterator {
    public:
        using Base = std::vector<std::unique_ptr<Field>>::const_iterator;
        explicit iterator(Base base) : base_(base) {}
        Field& operator*() const { return **base_; }
        iterator& operator++() {
            ++base_;
            return *this;
        }
        bool operator==(const iterator&) const = default;

    private:
        Base base_;
    };

    explicit Fields(cnm::DataSet& dataSet) : dataSet_(dataSet) {}
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    int Count() const { return static_cast<int>(fields_.size()); }
    Field& operator[](int index) const;
    Field* FindField(const QString& name) const;
    // Raises EDatabaseError "Field 'X' not found", prefixed with the dataset's name.
    Field& FieldByName(const QString& name) const;
    iterator begin() const { return iterator(fields_.begin()); }
    iterator end() const { return iterator(fields_.end()); }

private:
    friend class DataSet;
    friend class Field;

    Field& add(std::unique_ptr<Field> field);
    void removeDynamicFields();
    void move(Field& field, int index);
    void renumber();

    cnm::DataSet& dataSet_;
    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, Field*> byName_;       // as written: the common lookup needs no folding
    QHash<QString, Field*> byFoldedName_; // case-folded
};

} // namespace cnm
