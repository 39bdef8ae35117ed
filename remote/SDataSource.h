#pragma once

#include "platform/DataSource.h"

class QWidget;

namespace cnm {

// The suite's data source: remembers the navigator that browses it.
class SDataSource : public DataSource {
public:
    QWidget* SNavigator = nullptr;
};

} // namespace cnm
