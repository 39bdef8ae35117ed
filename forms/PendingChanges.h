#pragma once

namespace cnm {

class DataSet;

// Raises ZuveraException while the dataset holds an unsaved edit or insert, so that nothing
// leaves the current record before its changes are applied or cancelled.
void ensureNoPendingChanges(const DataSet& dataSet);

} // namespace cnm
