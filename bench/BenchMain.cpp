// The benchmarks run inside a QApplication (offscreen unless told otherwise), since the PTU
// data module reads through a form. After the table come the ratios the README quotes.
#include "bench/RatioReporter.h"

#include <QApplication>

namespace {

std::vector<cnm::bench::Ratio> quotedRatios() {
    return {
        {"open of 50,000 rows end to end vs a plain Qt SQL read", "BM_OpenFiftyThousandRows",
         "BM_GetRecordsPlainQuery"},
        {"PTU form: 50,000 rows queried and shown vs the dataset's own open",
         "BM_FormQueryFiftyThousandRows", "BM_OpenFiftyThousandRows"},
        {"provider engine read vs a plain Qt SQL read", "BM_GetRecordsThroughProviderEngine",
         "BM_GetRecordsPlainQuery"},
        {"GetRecords, network plain text vs embedded", "BM_GetRecordsNetwork",
         "BM_GetRecordsEmbedded"},
        {"GetRecords, network TLS vs embedded", "BM_GetRecordsNetworkTls", "BM_GetRecordsEmbedded"},
        {"Generic round trip, network plain text vs embedded", "BM_GenericRoundTripNetwork",
         "BM_GenericRoundTripEmbedded"},
        {"Generic round trip, network TLS vs embedded", "BM_GenericRoundTripNetworkTls",
         "BM_GenericRoundTripEmbedded"},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return cnm::bench::runBenchmarks(argc, argv, quotedRatios());
}
