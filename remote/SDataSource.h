#pragma once

#include "platform/DataSource.h"

#include <QObject>

class QWidget;

namespace cnm {

// The suite's data source: a component of its form (so that code working on the form's
// components finds its dataset) that remembers the navigator that browses it.
class SDataSource : public QObject, public DataSource {
public:
    QWidget* SNavigator = nullptr;
};

} // namespace cnm
