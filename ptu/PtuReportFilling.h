#pragma once

namespace cnm {

class ClientDataSet;
class DataSet;
class PtuReportTables;

// Copies every PTU record of `records` into the report's record table, without moving its
// cursor, and the parameter rows of their liquidations into the parameter table: one read on
// the scratch dataset for each company and year among the records, each row once, with its
// signer's names.
void fillPtuReportTables(DataSet& records, ClientDataSet& scratch, PtuReportTables& tables);

} // namespace cnm
