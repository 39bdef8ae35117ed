/*
 * Owns a dataset's fields in a vector and keeps two name indexes that point into it. Adding,
 * removing and moving fields must keep the vector, both indexes and each field's index_ in step.
 */
#include "platform/Fields.h"

#include "platform/DataSet.h"

#include <algorithm>

namespace cnm {

Field& Fields::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        DatabaseError(QStringLiteral("Field index %1 out of range").arg(index), &dataSet_);
    }
    return *fields_[index];
}

Field* Fields::FindField(const QString& name) const {
    if (Field* field = byName_.value(name)) {
        return field;
    }
    // Reached when the exact spelling is not indexed; value() gives null for a name that is
    // missing here too.
    return byFoldedName_.value(name.toCaseFolded());
}

Field& Fields::FieldByName(const QString& name) const {
    if (Field* field = FindField(name)) {
        return *field;
    }
    raiseFieldNotFound(name, &dataSet_);
}

Field& Fields::add(std::unique_ptr<Field> field) {
    if (FindField(field->FieldName())) {
        DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()),
                      &dataSet_);
    }
    // The field stays at this address when its owning pointer moves into the vector, so the
    // indexes can hold it.
    Field& added = *field;
    added.index_ = Count();
    byName_.insert(added.FieldName(), &added);
    byFoldedName_.insert(added.FieldName().toCaseFolded(), &added);
    fields_.push_back(std::move(field));
    return added;
}

void Fields::removeDynamicFields() {
    std::erase_if(fields_, [](const std::unique_ptr<Field>& field) { return !field->persistent_; });
    // The indexes still point to the fields just destroyed, so they are rebuilt from the
    // survivors.
    byName_.clear();
    byFoldedName_.clear();
    for (const auto& field : fields_) {
        byName_.insert(field->FieldName(), field.get());
        byFoldedName_.insert(field->FieldName().toCaseFolded(), field.get());
    }
    renumber();
}

void Fields::move(Field& field, int index) {
    int from = field.index_;
    // The target counts after removal: in A B C D, moving A to 2 gives B C A D.
    int to = std::clamp(index, 0, Count() - 1);
    std::unique_ptr<Field> moved = std::move(fields_[from]);
    fields_.erase(fields_.begin() + from);
    fields_.insert(fields_.begin() + to, std::move(moved));
    renumber();
}

void Fields::renumber() {
    for (int i = 0; i < Count(); ++i) {
        fields_[i]->index_ = i;
    }
}

} // namespace cnm
