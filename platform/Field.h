#pragma once

#include "platform/DateTime.h"
#include "platform/FieldType.h"
#include "platform/Variant.h"

#include <QFlags>
#include <QString>
#include <functional>

namespace cnm {

class DataSet;

enum class FieldKind : quint8 { Data, Calculated, Lookup, InternalCalc, Aggregate };

// How a provider uses the field when it resolves changes.
enum class ProviderFlag : quint8 {
    InUpdate = 0x1,
    InWhere = 0x2,
    InKey = 0x4,
    Hidden = 0x8,
};
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

// String, FixedChar, WideString and Memo.
bool isTextType(FieldType type);
// The integer, float, currency and BCD types.
bool isNumericType(FieldType type);
// Date, Time and DateTime.
bool isDateTimeType(FieldType type);

// One column of a dataset as the code sees it. The value is always the one of the dataset's
// current record (or of the record being calculated); the field keeps only its description.
// Fields are owned by their dataset's field list.
class Field {
public:
    Field(cnm::DataSet& dataSet, const QString& name, FieldType type, int size,
          cnm::FieldKind kind);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    cnm::DataSet& DataSet() const { return dataSet_; }
    const QString& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    cnm::FieldKind FieldKind() const { return kind_; }
    // Every kind but Data: the value comes from the OnCalcFields pass.
    bool isCalculated() const { return kind_ != FieldKind::Data; }
    int Index() const { return index_; }
    void setIndex(int index);

    // The field name unless a label was set.
    QString DisplayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& label);
    const QString& DisplayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& format);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    bool Required() const { return required_; }
    void setRequired(bool required) { required_ = required; }
    bool ReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    cnm::ProviderFlags ProviderFlags() const { return providerFlags_; }
    void setProviderFlags(cnm::ProviderFlags flags) { providerFlags_ = flags; }
    qint64 Tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }

    // Null when the dataset is closed or has no current record.
    Variant Value() const;
    // Converts by the field's data type; text is parsed with the process settings and an empty
    // text clears a non-text field. Raises EDatabaseError outside Edit/Insert (or the calc pass
    // for calculated fields) and for read-only fields, EConvertError for bad text.
    void setValue(const Variant& value);
    Variant AsVariant() const { return Value(); }
    void setAsVariant(const Variant& value) { setValue(value); }
    QString AsString() const;
    void setAsString(const QString& text) { setValue(Variant(text)); }
    int AsInteger() const;
    void setAsInteger(int value) { setValue(Variant(value)); }
    double AsFloat() const;
    void setAsFloat(double value) { setValue(Variant(value)); }
    DateTime AsDateTime() const;
    void setAsDateTime(DateTime value) { setValue(Variant(value)); }
    bool AsBoolean() const;
    void setAsBoolean(bool value) { setValue(Variant(value)); }
    bool IsNull() const;
    void Clear() { setValue(Variant::null()); }

    // The value before the current edit, or as read before changes not yet applied; Null for a
    // record inserted since.
    Variant OldValue() const;
    // DisplayFormat applied (FormatFloat for numbers, FormatDateTime for dates); "" for Null.
    QString DisplayText() const { return formatDisplayText(Value()); }
    QString Text() const { return AsString(); }
    void setText(const QString& text) { setAsString(text); }

    // The display text of any value of this field, for views that show rows other than the
    // current one.
    QString formatDisplayText(const Variant& value) const;
    // The text of any value of this field as AsString gives it.
    QString textOf(const Variant& value) const;

    std::function<void(Field&)> OnChange;
    // Called before a new value is stored; the field reads the new value meanwhile. Raising
    // rejects the value.
    std::function<void(Field&)> OnValidate;

private:
    friend class cnm::DataSet;
    friend class Fields;

    const Variant& currentValue() const;
    // A value converted to what the field stores: its type, text cut to Size, ranges checked.
    Variant storageValue(const Variant& value) const;

    cnm::DataSet& dataSet_;
    QString name_;
    FieldType type_;
    int size_;
    cnm::FieldKind kind_;
    QString label_;
    QString displayFormat_;
    bool visible_ = true;
    bool required_ = false;
    bool readOnly_ = false;
    cnm::ProviderFlags providerFlags_ = ProviderFlag::InUpdate | ProviderFlag::InWhere;
    qint64 tag_ = 0;

    int index_ = -1;
    // Data fields: position in the dataset's rows; calculated fields: position among the
    // calculated values. -1 while the dataset is closed.
    int slot_ = -1;
    bool persistent_ = false;
    const Variant* validating_ = nullptr;
};

} // namespace cnm
