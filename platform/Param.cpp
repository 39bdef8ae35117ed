#include "platform/Param.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace cnm {
namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past the quoted text that starts at `start` (a doubled quote stays inside).
qsizetype skipQuoted(const QString& sql, qsizetype start) {
    QChar quote = sql[start];
    qsizetype i = start + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype skipLineComment(const QString& sql, qsizetype start) {
    qsizetype end = sql.indexOf(u'\n', start);
    return end < 0 ? sql.size() : end + 1;
}

qsizetype skipBlockComment(const QString& sql, qsizetype start) {
    qsizetype end = sql.indexOf(QStringLiteral("*/"), start + 2);
    return end < 0 ? sql.size() : end + 2;
}

} // namespace

void Param::setTyped(FieldType type, Variant value) {
    dataType_ = type;
    value_ = std::move(value);
}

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
    return *params_.emplace_back(std::make_unique<Param>(name, type, paramType));
}

void Params::AssignValues(const Params& other) {
    for (const auto& source : other.params_) {
        if (Param* target = FindParam(source->Name())) {
            target->setDataType(source->DataType());
            target->setValue(source->Value());
        }
    }
}

QStringList Params::ParseSQL(const QString& sql) {
    QStringList names;
    qsizetype i = 0;
    while (i < sql.size()) {
        QChar c = sql[i];
        QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(sql, i);
        } else if (c == u'-' && next == u'-') {
            i = skipLineComment(sql, i);
        } else if (c == u'/' && next == u'*') {
            i = skipBlockComment(sql, i);
        } else if (c == u':' && next == u':') {
            // A cast: the type name after it is no parameter.
            i += 2;
            while (i < sql.size() && isNameChar(sql[i])) {
                ++i;
            }
        } else if (c == u':' && isNameChar(next)) {
            qsizetype start = i + 1;
            i = start;
            while (i < sql.size() && isNameChar(sql[i])) {
                ++i;
            }
            QString name = sql.mid(start, i - start);
            if (!names.contains(name, Qt::CaseInsensitive)) {
                names.append(name);
            }
        } else {
            ++i;
        }
    }
    return names;
}

void Params::setFromSQL(const QString& sql) {
    std::vector<std::unique_ptr<Param>> updated;
    for (const QString& name : ParseSQL(sql)) {
        auto kept = std::find_if(params_.begin(), params_.end(), [&name](const auto& param) {
            return param && param->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (kept != params_.end()) {
            updated.push_back(std::move(*kept));
            updated.back()->setName(name);
        } else {
            updated.push_back(std::make_unique<Param>(name));
        }
    }
    params_ = std::move(updated);
}

} // namespace cnm
