#include "reports/ReportBandLayout.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "reports/MemoTextLayout.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"

#include <QFile>
#include <algorithm>
#include <numeric>

namespace cnm {
namespace {

DataSet& findDataSet(const ReportData& data, const QString& reportName, const QString& owner) {
    DataSet* dataSet = data.findDataSet(reportName);
    if (!dataSet)
        throw EReportError(owner + QStringLiteral(": conjunto de datos desconocido ") + reportName);
    return *dataSet;
}

bool repeatsRows(ReportBandKind kind) {
    return kind == ReportBandKind::MasterData || kind == ReportBandKind::Detail;
}

// The field a memo or picture shows; null when its data set has no current row.
const Field* shownField(const CompiledItem& compiled) {
    const ReportItem& item = *compiled.item;
    if (!compiled.dataSet->Active() || compiled.dataSet->IsEmpty())
        return nullptr;
    const Field* field = compiled.dataSet->FindField(item.dataField);
    if (!field) {
        const QString reference = item.dataSet + QStringLiteral(".\"") + item.dataField + '"';
        throw EReportError(item.name + QStringLiteral(": campo desconocido ") + reference +
                           QStringLiteral(" en [") + reference + ']');
    }
    return field;
}

} // namespace

CompiledBand compileBand(const ReportBand& band, const ReportData& data) {
    CompiledBand compiled;
    compiled.band = &band;
    if (repeatsRows(band.kind) && !band.dataSet.isEmpty())
        compiled.dataSet = &findDataSet(data, band.dataSet, band.name);
    if (!band.condition.trimmed().isEmpty()) // only group headers use it, every band's is checked
        compiled.condition = ReportExpression::parse(band.condition, band.name);
    for (const ReportItem& item : band.items) {
        CompiledItem compiledItem;
        compiledItem.item = &item;
        const bool showsField = !item.dataSet.isEmpty() && !item.dataField.isEmpty();
        if (item.kind == ReportItemKind::Memo && !item.text.isEmpty())
            compiledItem.text = ReportMemoText::parse(item.text, item.name);
        else if (showsField &&
                 (item.kind == ReportItemKind::Memo || item.kind == ReportItemKind::Picture))
            compiledItem.dataSet = &findDataSet(data, item.dataSet, item.name);
        compiled.items.push_back(std::move(compiledItem));
    }
    return compiled;
}

QString BandLayout::memoText(const CompiledItem& memo, const ReportState& state) const {
    if (memo.text)
        return memo.text->expand(data_, state, memo.item->displayFormat);
    if (!memo.dataSet)
        return {};
    const Field* field = shownField(memo);
    return field ? formatReportValue(field->Value(), memo.item->displayFormat) : QString();
}

QImage BandLayout::picture(const CompiledItem& compiled) {
    const ReportItem& item = *compiled.item;
    QByteArray bytes;
    if (compiled.dataSet) {
        const Field* field = shownField(compiled);
        if (!field || field->IsNull())
            return {};
        bytes = field->Value().toBytes();
    } else if (!item.pictureFile.isEmpty()) {
        if (const auto cached = images_.constFind(&item); cached != images_.constEnd())
            return cached->image; // a file is read once a run
        QFile file(item.pictureFile);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    DecodedImage& decoded = images_[&item];
    if (decoded.bytes != bytes) {
        decoded.bytes = bytes;
        decoded.image = QImage::fromData(bytes); // unreadable: a null image
    }
    return decoded.image;
}

std::pair<LaidOutBand, LaidOutBand> splitBand(LaidOutBand band, double room) {
    constexpr double tolerance = 0.01;
    const auto crosses = [](const PlacedItem& item, double cut) {
        return item.rect.top() < cut - tolerance && item.rect.bottom() > cut + tolerance;
    };
    double cut = room;
    for (bool moved = true; moved;) {
        moved = false;
        for (const PlacedItem& item : band.items) {
            if (crosses(item, cut) && item.rect.top() > tolerance) {
                cut = item.rect.top();
                moved = true;
            }
        }
    }
    LaidOutBand head{cut, {}};
    LaidOutBand rest{band.height - cut, {}};
    for (PlacedItem& item : band.items) {
        if (item.rect.top() < cut - tolerance ||
            (item.rect.height() <= tolerance && item.rect.top() <= cut + tolerance)) {
            item.rect.setBottom(std::min(item.rect.bottom(), cut));
            head.items.append(std::move(item));
        } else {
            item.rect.translate(0, -cut);
            rest.items.append(std::move(item));
        }
    }
    return {std::move(head), std::move(rest)};
}

LaidOutBand BandLayout::layout(const CompiledBand& band, const ReportState& state,
                               bool withImages) {
    const auto& items = band.items;
    // Items are placed from the top down, so that each knows how far the stretching memos
    // above it have pushed it.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return items[a].item->geometry.top() < items[b].item->geometry.top();
    });

    struct Stretched {
        double bottom; // the memo's bottom in the template
        double push;   // how far everything under it moves
    };
    std::vector<Stretched> stretched;
    QList<PlacedItem> placed(static_cast<qsizetype>(items.size()));
    double growth = 0;
    for (const size_t index : order) {
        const CompiledItem& compiled = items[index];
        const ReportItem& item = *compiled.item;
        double shift = 0;
        for (const Stretched& above : stretched) {
            if (above.bottom <= item.geometry.top())
                shift = std::max(shift, above.push);
        }
        PlacedItem& result = placed[static_cast<qsizetype>(index)];
        result.item = &item;
        result.rect = item.geometry.translated(0, shift);
        if (item.kind == ReportItemKind::Memo) {
            result.text = memoText(compiled, state);
            if (item.stretch) {
                const double needed =
                    MemoTextLayout(result.text, item, item.geometry.width()).neededHeight();
                const double grow = std::max(0.0, needed - item.geometry.height());
                result.rect.setHeight(item.geometry.height() + grow);
                stretched.push_back({item.geometry.bottom(), shift + grow});
                growth = std::max(growth, shift + grow);
            }
        } else if (item.kind == ReportItemKind::Picture && withImages) {
            result.image = picture(compiled);
        }
    }
    return {band.band->height + growth, std::move(placed)};
}

} // namespace cnm
