#pragma once

#include "platform/ClientDataSet.h"
#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"

namespace cnm::test {

// A small listing of two Letter pages: a title in the page header, one band per row of
// "Qry" (code, name, amount), "Página n de m" in the page footer. The first row's name is
// "Álvarez <&> Núñez"; the last row's is "Zúñiga Paz".
struct SampleReport {
    SampleReport();

    ClientDataSet rows;
    ReportData data;
    ReportTemplate report;

    static constexpr int rowCount = 60;
};

} // namespace cnm::test
