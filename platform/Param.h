#pragma once

#include "platform/DateTime.h"
#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace cnm {

enum class ParamType : quint8 { Unknown, Input, Output, InputOutput, Result };

// A named value of a statement. The typed setters also set the data type; a plain value set
// while the type is Unknown gives the type of the variant.
class Param {
public:
    explicit Param(const QString& name = {}, FieldType dataType = FieldType::Unknown,
                   cnm::ParamType paramType = ParamType::Input)
        : name_(name), dataType_(dataType), paramType_(paramType) {}

    const QString& Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    FieldType DataType() const { return dataType_; }
    void setDataType(FieldType type) { dataType_ = type; }
    cnm::ParamType ParamType() const { return paramType_; }
    void setParamType(cnm::ParamType type) { paramType_ = type; }

    const Variant& Value() const { return value_; }
    void setValue(const Variant& value);
    // The getters give "", 0 or False for a Null value.
    QString AsString() const;
    void setAsString(const QString& value);
    int AsSmallInt() const { return AsInteger(); }
    void setAsSmallInt(qint16 value);
    int AsInteger() const;
    void setAsInteger(int value);
    double AsFloat() const;
    void setAsFloat(double value);
    DateTime AsDate() const { return AsDateTime(); }
    void setAsDate(DateTime value);
    DateTime AsDateTime() const;
    void setAsDateTime(DateTime value);
    bool AsBoolean() const;
    void setAsBoolean(bool value);
    bool IsNull() const { return value_.isEmptyOrNull(); }
    void Clear() { value_ = Variant::null(); }

private:
    void setTyped(FieldType type, Variant value);

    QString name_;
    FieldType dataType_;
    cnm::ParamType paramType_;
    Variant value_ = Variant::null();
};

// The parameters of a statement, in order. Names are compared without regard to case.
class Params {
public:
    Params() = default;
    Params(const Params& other);
    Params& operator=(const Params& other);

    int Count() const { return static_cast<int>(params_.size()); }
    Param& operator[](int index) const;
    Param* FindParam(const QString& name) const;
    // Raises EDatabaseError "Parameter 'X' not found".
    Param& ParamByName(const QString& name) const;
    Param& CreateParam(FieldType type, const QString& name, ParamType paramType);
    void Clear() { params_.clear(); }
    // Copies value and data type from the parameters of `other` that have a namesake here.
    void AssignValues(const Params& other);

    // The names of the ":NAME" parameters of a statement in order of first appearance, each
    // once, as the server reads them (readSql): text in quotes, comments, "::" casts and a
    // colon not followed by a name are skipped, and nothing after an unclosed quote or comment.
    static QStringList ParseSQL(const QString& sql);
    // Makes the list the parameters of `sql`; parameters that keep their name keep their value,
    // data type and parameter type.
    void setFromSQL(const QString& sql);

private:
    std::vector<std::unique_ptr<Param>> params_;
};

} // namespace cnm
