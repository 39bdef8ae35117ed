/*
 * Holds the named values of a statement and matches them to the parameters found in its SQL text.
 * The typed setters go through one helper that stores type and value together, while the getters
 * answer Null with a default before the variant is asked to convert. The list owns its parameters
 * through unique_ptr, so a Param keeps its address while the list grows. Lookup by name runs from
 * the front, so the first of two namesakes is the one found.
 */
#include "platform/Param.h"

#include "platform/Exceptions.h"
#include "platform/SqlText.h"

#include <algorithm>

namespace cnm {

void Param::setTyped(FieldType type, Variant value) {
    dataType_ = type;
    value_ = std::move(value);
}

// A type that is already known stays, even if the variant is of another kind.
void Param::setValue(const Variant& value) {
    if (dataType_ == FieldType::Unknown) {
        dataType_ = fieldTypeOf(value);
    }
    value_ = value;
}

QString Param::AsString() const {
    return IsNull() ? QString() : value_.toString();
}

void Param::setAsString(const QString& value) {
    // Both are text types already and survive; any other type, such as Integer, is replaced by
    // String.
    bool keepsType = dataType_ == FieldType::FixedChar || dataType_ == FieldType::WideString;
    setTyped(keepsType ? dataType_ : FieldType::String, Variant(value));
}

void Param::setAsSmallInt(qint16 value) {
    setTyped(FieldType::Smallint, Variant::fromSmallint(value));
}

int Param::AsInteger() const {
    return IsNull() ? 0 : value_.toInt();
}

void Param::setAsInteger(int value) {
    setTyped(FieldType::Integer, Variant(value));
}

double Param::AsFloat() const {
    return IsNull() ? 0.0 : value_.toDouble();
}

void Param::setAsFloat(double value) {
    setTyped(FieldType::Float, Variant(value));
}

void Param::setAsDate(DateTime value) {
    setTyped(FieldType::Date, Variant(value));
}

DateTime Param::AsDateTime() const {
    return IsNull() ? DateTime() : value_.toDateTime();
}

void Param::setAsDateTime(DateTime value) {
    setTyped(FieldType::DateTime, Variant(value));
}

bool Param::AsBoolean() const {
    return !IsNull() && value_.toBool();
}

void Param::setAsBoolean(bool value) {
    setTyped(FieldType::Boolean, Variant(value));
}

Params::Params(const Params& other) {
    *this = other;
}

Params& Params::operator=(const Params& other) {
    if (this != &other) {
        std::vector<std::unique_ptr<Param>> copies;
        copies.reserve(other.params_.size());
        for (const auto& param : other.params_) {
            copies.push_back(std::make_unique<Param>(*param));
        }
        // Replaced only after all copies exist, so an exception while copying leaves the old list
        // intact. Pointers and references to the former parameters end here.
        params_ = std::move(copies);
    }
    return *this;
}

Param& Params::operator[](int index) const {
    if (index < 0 || index >= Count()) {
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
    return *params_[index];
}

Param* Params::FindParam(const QString& name) const {
    for (const auto& param : params_) {
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0) {
            return param.get();
        }
    }
    return nullptr;
}

Param& Params::ParamByName(const QString& name) const {
    if (Param* param = FindParam(name)) {
        return *param;
    }
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

Param& Params::CreateParam(FieldType type, const QString& name, ParamType paramType) {
    // Does not look for an existing parameter of that name.
    return *params_.emplace_back(std::make_unique<Param>(name, type, paramType));
}

void Params::AssignValues(const Params& other) {
    for (const auto& source : other.params_) {
        if (Param* target = FindParam(source->Name())) {
            // The type goes first: if it is Unknown, setValue then derives one from the value.
            target->setDataType(source->DataType());
            target->setValue(source->Value());
        }
    }
}

QStringList Params::ParseSQL(const QString& sql) {
    QStringList names;
    for (const SqlToken& token : readSql(sql).tokens) {
        if (token.kind == SqlTokenKind::NamedParameter &&
            !names.contains(token.text, Qt::CaseInsensitive)) {
            names.append(token.text);
        }
    }
    return names;
}

void Params::setFromSQL(const QString& sql) {
    std::vector<std::unique_ptr<Param>> updated;
    for (const QString& name : ParseSQL(sql)) {
        auto kept = std::find_if(params_.begin(), params_.end(), [&name](const auto& param) {
            // Parameters already moved to the new list leave null pointers behind, which must be
            // skipped.
            return param && param->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (kept != params_.end()) {
            updated.push_back(std::move(*kept));
            // Takes over the spelling of the new statement, as the match ignores case.
            updated.back()->setName(name);
        } else {
            updated.push_back(std::make_unique<Param>(name));
        }
    }
    // Destroys the parameters that the new statement no longer names.
    params_ = std::move(updated);
}

} // namespace cnm
