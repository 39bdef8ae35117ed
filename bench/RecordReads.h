#pragma once

#include "contract/AppServer.h"
#include "remote/SClientDataSet.h"
#include "remote/SDCOMConnection.h"

#include <QSqlDatabase>
#include <benchmark/benchmark.h>

namespace cnm::bench {

// The reads of every PTU record the benchmarks time, once an iteration; each one fails the
// benchmark when it does not meet `recordCount` records.

// GetRecords of the records' provider.
void getAllRecords(benchmark::State& state, AppServer& server, int recordCount);

// A plain Qt SQL query of the table into QVariant rows.
void readWithQtSql(benchmark::State& state, const QSqlDatabase& db, int recordCount);

// A client dataset of the records' provider, opened through the connection and walked from
// first to last.
void openAndScroll(benchmark::State& state, SDCOMConnection& connection, int recordCount);

// Names the dataset as the PTU module does and points it at the records' provider.
void prepareRecords(SClientDataSet& dataSet, SDCOMConnection& connection);

} // namespace cnm::bench
