#pragma once

#include "reports/ReportExpression.h"
#include "reports/ReportLayout.h"
#include "reports/ReportTemplate.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <optional>
#include <utility>
#include <vector>

namespace cnm {

class DataSet;
class ReportData;

// A band checked against its data: memo texts and the group condition parsed, data sets found.
struct CompiledItem {
    const ReportItem* item = nullptr;
    std::optional<ReportMemoText> text; // memos with a text
    DataSet* dataSet = nullptr;         // memos and pictures showing a field
};

struct CompiledBand {
    const ReportBand* band = nullptr;
    std::vector<CompiledItem> items;
    DataSet* dataSet = nullptr; // MasterData and Detail; null when the band names none
    std::optional<ReportExpression> condition; // what a GroupHeader compares between rows

    ReportBandKind kind() const { return band->kind; }
};

// Raises EReportError naming the object for a text that does not parse or a data set the
// report data lacks.
CompiledBand compileBand(const ReportBand& band, const ReportData& data);

// A band's items with their texts and final rectangles, relative to the band's top-left.
struct LaidOutBand {
    double height = 0;
    QList<PlacedItem> items;
};

// Splits a band too tall for the room left on a page: the head holds the items above the cut,
// the rest those under it, moved up to the rest's top. The cut goes above any item it would
// run through, unless that item starts at the band's top: such an item is shortened to the cut.
std::pair<LaidOutBand, LaidOutBand> splitBand(LaidOutBand band, double room);

// Lays bands out for one run, keeping the images it decoded so that a picture repeated on
// every page is read once.
class BandLayout {
public:
    explicit BandLayout(const ReportData& data) : data_(data) {}

    // Pictures are only read when withImages is set: counting pages does not need them.
    LaidOutBand layout(const CompiledBand& band, const ReportState& state, bool withImages);

private:
    QString memoText(const CompiledItem& memo, const ReportState& state) const;
    QImage picture(const CompiledItem& picture);

    struct DecodedImage {
        QByteArray bytes;
        QImage image;
    };
    const ReportData& data_;
    QHash<const ReportItem*, DecodedImage> images_; // the last image each picture showed
};

} // namespace cnm
