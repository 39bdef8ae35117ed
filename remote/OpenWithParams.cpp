/*
 * Opens a dataset with a list of values for its parameters, and leaves it open as it is when the
 * values are the ones it already holds. Values and parameters are matched by position, and each
 * value is converted to the parameter's declared type where that is one of the handled types. The
 * query is not opened while an input parameter is null.
 */
#include "remote/OpenWithParams.h"

#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"

namespace cnm {
namespace {

// Assigns by the parameter's type, or by the value's own type when the parameter has none
// of the listed ones.
void assign(Param& param, const Variant& value) {
    switch (param.DataType()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        param.setAsString(value.toString());
        return;
    case FieldType::Smallint:
        param.setAsSmallInt(static_cast<qint16>(value.toInt()));
        return;
    case FieldType::Integer:
    case FieldType::Word:
        param.setAsInteger(value.toInt());
        return;
    case FieldType::Float:
    case FieldType::Currency:
        param.setAsFloat(value.toDouble());
        return;
    case FieldType::Date:
        param.setAsDate(value.toDateTime());
        return;
    case FieldType::DateTime:
        param.setAsDateTime(value.toDateTime());
        return;
    default:
        break;
    }
    // By the value's own type, as the suite assigns it (a signed 64-bit integer as it is).
    switch (variantKindOf(value.type())) {
    case VariantKind::Integer:
        // A 64-bit value goes in unconverted because a number such as 5000000000 does not fit a
        // 32-bit integer.
        if (value.type() == varSmallint)
            param.setAsSmallInt(static_cast<qint16>(value.toInt()));
        else if (value.type() == varInt64)
            param.setValue(value);
        else
            param.setAsInteger(value.toInt());
        return;
    case VariantKind::Real:
    case VariantKind::Currency:
        param.setAsFloat(value.toDouble());
        return;
    case VariantKind::Date:
        param.setAsDateTime(value.toDateTime());
        return;
    case VariantKind::Text:
        param.setAsString(value.toString());
        return;
    default:
        param.setValue(value);
    }
}

} // namespace

bool ParamsUnchanged(const SClientDataSet& DataSet, const QList<Variant>& Values) {
    // With nothing to compare the answer is "changed", so OpenWithParams without values reopens
    // the dataset on each call.
    if (Values.isEmpty())
        return false;
    const Params& params = DataSet.Params();
    for (int i = 0; i < Values.size(); ++i) {
        // An empty or null value, or one with no parameter at its position, counts as a change.
        // Parameters past the end of the list are not compared: two equal values against three
        // parameters still return true.
        if (Values[i].isEmptyOrNull() || i >= params.Count() || !(Values[i] == params[i].Value()))
            return false;
    }
    return true;
}

void OpenWithParams(SClientDataSet& DataSet, const QList<Variant>& Values, bool ForceReopen) {
    if (ForceReopen || !DataSet.Active() || !ParamsUnchanged(DataSet, Values)) {
        // Closed before the values change, so that Open below runs with the new ones.
        DataSet.Close();
        Params& params = DataSet.Params();
        // Values past the last parameter are ignored. An empty or null value leaves its parameter
        // as it was, so an earlier value stays in use.
        for (int i = 0; i < Values.size() && i < params.Count(); ++i)
            if (!Values[i].isEmptyOrNull())
                assign(params[i], Values[i]);
        // Checked after all the assignments, so a value kept from an earlier opening satisfies it.
        // Unknown counts as input; the remaining types may stay null. The message counts from 1,
        // and the dataset stays closed when it is raised.
        for (int i = 0; i < params.Count(); ++i) {
            const ParamType type = params[i].ParamType();
            const bool input = type == ParamType::Input || type == ParamType::InputOutput ||
                               type == ParamType::Unknown;
            if (input && params[i].IsNull())
                throw Exception(
                    QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                        .arg(i + 1)
                        .arg(DataSet.Name()));
        }
        DataSet.Open();
    }
    // Done even when nothing was reopened: a dataset left on a later record goes back to its
    // first.
    if (DataSet.Active() && !DataSet.IsEmpty())
        DataSet.First();
}

} // namespace cnm
