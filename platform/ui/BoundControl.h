#pragma once

#include "platform/ui/FieldDataLink.h"

namespace cnm {

// What every control bound to one field offers a form: the data source and the field's name.
class BoundControl {
public:
    cnm::DataSource* DataSource() const { return link_.DataSource(); }
    void setDataSource(cnm::DataSource* dataSource) { link_.setDataSource(dataSource); }
    const QString& DataField() const { return link_.FieldName(); }
    void setDataField(const QString& name) { link_.setFieldName(name); }
    // Null while the dataset is closed or has no such field.
    cnm::Field* Field() const { return link_.Field(); }

protected:
    BoundControl() = default;
    ~BoundControl() = default;

    FieldDataLink link_;
};

// A bound control that takes input, with a read-only switch of its own.
class BoundInput : public BoundControl {
public:
    bool ReadOnly() const { return link_.ReadOnly(); }
    void setReadOnly(bool readOnly) { link_.setReadOnly(readOnly); }

protected:
    BoundInput() = default;
    ~BoundInput() = default;
};

} // namespace cnm
