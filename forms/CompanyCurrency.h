#pragma once

#include <QString>

namespace cnm {

class ClientDataSet;

// The currency symbol of a company, trimmed; empty when it has none. Runs one read on the
// scratch dataset and leaves it closed; dataset errors propagate.
QString companyCurrencySymbol(ClientDataSet& scratch, qint16 company);

} // namespace cnm
