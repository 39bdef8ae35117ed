#pragma once

#include "platform/Variant.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace cnm {

class DataSet;

// What a report reads: its data sets by report name ("QryNmRuvel"), the variables its owner
// answers (OnGetValue) and the events of its data sets.
class ReportData {
public:
    enum class DataSetEvent { Open, First, Next };
    using GetValue = std::function<std::optional<Variant>(const QString& name)>;
    using DataSetEventHandler = std::function<void(DataSet&, DataSetEvent)>;

    // The data set stays owned by the caller and must outlive the report's runs.
    void addDataSet(const QString& reportName, DataSet& dataSet);
    DataSet* findDataSet(const QString& reportName) const; // without regard to case

    // Asked for every name an expression uses that is neither a field nor a built-in
    // variable; std::nullopt means "not mine", which makes the name unknown.
    GetValue OnGetValue;

    // Raised when the renderer opens a data set (before its first row is read) and moves to
    // its first or next row; handlers may filter other data sets (detail rows).
    DataSetEventHandler OnDataSetEvent;

private:
    QHash<QString, DataSet*> dataSets_; // keys in upper case
};

} // namespace cnm
