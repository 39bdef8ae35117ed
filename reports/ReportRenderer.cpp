#include "reports/ReportRenderer.h"

#include "platform/DataSet.h"
#include "reports/ReportBandLayout.h"
#include "reports/ReportData.h"
#include "reports/ReportTemplate.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace cnm {
namespace {

// A MasterData band with the bands that print around each of its rows.
struct MasterSection {
    size_t master = 0;
    std::vector<size_t> groupHeaders; // outermost first
    std::vector<size_t> groupFooters; // innermost first, as they follow the master
    std::vector<size_t> details;
};

// Below this, two positions in report units are the same.
constexpr double tolerance = 0.01;

// The template checked against its data, its bands sorted by the part they play.
struct CompiledReport {
    const ReportTemplate& report;
    ReportData& data;
    std::vector<CompiledBand> bands; // in the template's order
    std::vector<size_t> titles, pageHeaders, columnHeaders, summaries, pageFooters;
    std::vector<MasterSection> sections;

    CompiledReport(const ReportTemplate& report, ReportData& data);
};

CompiledReport::CompiledReport(const ReportTemplate& report, ReportData& data)
    : report(report), data(data) {
    bands.reserve(static_cast<size_t>(report.bands.size()));
    for (const ReportBand& band : report.bands)
        bands.push_back(compileBand(band, data));

    std::vector<size_t> pendingHeaders;
    std::optional<size_t> section; // the one Detail and GroupFooter bands join
    for (size_t index = 0; index < bands.size(); ++index) {
        switch (bands[index].kind()) {
        case ReportBandKind::ReportTitle:
            titles.push_back(index);
            break;
        case ReportBandKind::PageHeader:
            pageHeaders.push_back(index);
            break;
        case ReportBandKind::ColumnHeader:
            columnHeaders.push_back(index);
            break;
        case ReportBandKind::ReportSummary:
            summaries.push_back(index);
            break;
        case ReportBandKind::PageFooter:
            pageFooters.push_back(index);
            break;
        case ReportBandKind::GroupHeader:
            pendingHeaders.push_back(index);
            section.reset();
            break;
        case ReportBandKind::MasterData:
            sections.push_back({index, std::move(pendingHeaders), {}, {}});
            pendingHeaders.clear();
            section = sections.size() - 1;
            break;
        case ReportBandKind::Detail:
            if (section)
                sections[*section].details.push_back(index);
            break;
        case ReportBandKind::GroupFooter:
            if (section)
                sections[*section].groupFooters.push_back(index);
            break;
        }
    }
}

// One pass over the data: lays every page out and, when given a sink, hands each page to it
// as soon as its footer is placed.
class ReportPass {
public:
    ReportPass(const CompiledReport& report, int totalPages, const ReportRenderer::PageSink* sink);
    int run();

private:
    const CompiledBand& band(size_t index) const { return report_.bands[index]; }
    bool withImages() const { return sink_ != nullptr; } // counting pages needs none

    void printSection(const MasterSection& section);
    void printDetail(const CompiledBand& detail);
    void startColumnHeaders();
    std::vector<Variant> groupValues(const MasterSection& section);
    size_t firstChangedGroup(const std::vector<Variant>& before,
                             const std::vector<Variant>& after) const;
    size_t firstGroupEndingHere(const MasterSection& section, const std::vector<Variant>& values);

    void startRows(DataSet& dataSet);
    bool nextRow(DataSet& dataSet);
    void raise(DataSet& dataSet, ReportData::DataSetEvent event);

    void print(const CompiledBand& band);
    void put(const LaidOutBand& band, double top, double limit);
    void openPage();
    void closePage();
    void newPage();

    const CompiledReport& report_;
    const ReportRenderer::PageSink* sink_;
    ReportState state_;
    BandLayout layout_;
    QSet<const DataSet*> opened_;

    QSizeF pageSize_;
    double left_ = 0;
    double top_ = 0;
    double bottom_ = 0;       // where the page footer starts
    double footerBottom_ = 0; // the bottom margin
    std::optional<LaidOutPage> page_;
    double y_ = 0;
    double contentTop_ = 0; // under the page and column headers
    bool openingPage_ = false;
    bool inMasterRows_ = false;
    bool columnHeadersOnPage_ = false;
    int pageCount_ = 0;
};

ReportPass::ReportPass(const CompiledReport& report, int totalPages,
                       const ReportRenderer::PageSink* sink)
    : report_(report), sink_(sink), layout_(report.data) {
    state_.totalPages = totalPages;
    const ReportPage& page = report.report.page;
    pageSize_ = QSizeF(page.widthMm(), page.heightMm()) * reportUnitsPerMillimetre;
    left_ = page.leftMarginMm * reportUnitsPerMillimetre;
    top_ = page.topMarginMm * reportUnitsPerMillimetre;
    footerBottom_ = pageSize_.height() - page.bottomMarginMm * reportUnitsPerMillimetre;
    double footerHeight = 0;
    for (const size_t footer : report.pageFooters)
        footerHeight += band(footer).band->height;
    bottom_ = footerBottom_ - footerHeight;
}

int ReportPass::run() {
    openPage();
    for (const size_t title : report_.titles)
        print(band(title));
    for (const MasterSection& section : report_.sections)
        printSection(section);
    for (const size_t summary : report_.summaries)
        print(band(summary));
    closePage();
    return pageCount_;
}

void ReportPass::printSection(const MasterSection& section) {
    const CompiledBand& master = band(section.master);
    if (!master.dataSet)
        return;
    DataSet& rows = *master.dataSet;
    startRows(rows);
    std::vector<Variant> values;
    for (int line = 1; !rows.Eof(); ++line) {
        state_.line = line;
        std::vector<Variant> current = groupValues(section);
        const size_t changed = line == 1 ? 0 : firstChangedGroup(values, current);
        values = std::move(current);
        if (line > 1 && master.band->startNewPage)
            newPage();
        if (line == 1)
            startColumnHeaders();
        for (size_t level = changed; level < section.groupHeaders.size(); ++level)
            print(band(section.groupHeaders[level]));
        print(master);
        for (const size_t detail : section.details)
            printDetail(band(detail));
        if (!section.groupFooters.empty()) {
            const size_t ending = firstGroupEndingHere(section, values);
            const size_t levels = section.groupHeaders.size();
            for (size_t index = 0; index < section.groupFooters.size(); ++index) {
                // The innermost footer pairs with the innermost header; extra footers close
                // the outermost group, the whole run of rows.
                const size_t level = index < levels ? levels - 1 - index : 0;
                if (level >= ending)
                    print(band(section.groupFooters[index]));
            }
        }
        if (!nextRow(rows))
            break;
    }
    inMasterRows_ = false;
}

void ReportPass::printDetail(const CompiledBand& detail) {
    if (!detail.dataSet)
        return;
    DataSet& rows = *detail.dataSet;
    startRows(rows);
    while (!rows.Eof()) {
        print(detail);
        if (!nextRow(rows))
            break;
    }
}

std::vector<Variant> ReportPass::groupValues(const MasterSection& section) {
    std::vector<Variant> values;
    values.reserve(section.groupHeaders.size());
    for (const size_t header : section.groupHeaders) {
        const auto& condition = band(header).condition;
        values.push_back(condition ? condition->evaluate(report_.data, state_) : Variant());
    }
    return values;
}

size_t ReportPass::firstChangedGroup(const std::vector<Variant>& before,
                                     const std::vector<Variant>& after) const {
    for (size_t level = 0; level < before.size(); ++level) {
        if (!(before[level] == after[level]))
            return level;
    }
    return before.size();
}

// The outermost group that ends with the current row: the next row's condition values differ
// from this one's (every group ends with the last row). The cursor comes back without events,
// so that nothing filtered for this row changes.
size_t ReportPass::firstGroupEndingHere(const MasterSection& section,
                                        const std::vector<Variant>& values) {
    DataSet& rows = *band(section.master).dataSet;
    if (rows.MoveBy(1) == 0)
        return 0;
    const std::vector<Variant> next = groupValues(section);
    rows.MoveBy(-1);
    return firstChangedGroup(values, next);
}

void ReportPass::startRows(DataSet& dataSet) {
    if (!dataSet.Active())
        dataSet.Open();
    if (!opened_.contains(&dataSet)) {
        opened_.insert(&dataSet);
        raise(dataSet, ReportData::DataSetEvent::Open);
    }
    dataSet.First();
    raise(dataSet, ReportData::DataSetEvent::First);
}

bool ReportPass::nextRow(DataSet& dataSet) {
    dataSet.Next();
    if (dataSet.Eof())
        return false;
    raise(dataSet, ReportData::DataSetEvent::Next);
    return true;
}

void ReportPass::raise(DataSet& dataSet, ReportData::DataSetEvent event) {
    if (report_.data.OnDataSetEvent)
        report_.data.OnDataSetEvent(dataSet, event);
}

void ReportPass::startColumnHeaders() {
    inMasterRows_ = true;
    if (columnHeadersOnPage_ || report_.columnHeaders.empty())
        return;
    std::vector<LaidOutBand> headers;
    double height = 0;
    for (const size_t header : report_.columnHeaders) {
        headers.push_back(layout_.layout(band(header), state_, withImages()));
        height += headers.back().height;
    }
    if (y_ + height > bottom_ + tolerance && y_ > contentTop_ + tolerance) {
        newPage(); // which prints them at its top
        return;
    }
    for (const LaidOutBand& header : headers) {
        put(header, y_, bottom_);
        y_ += header.height;
    }
    columnHeadersOnPage_ = true;
    contentTop_ = y_;
}

// A band that does not fit under what the page holds moves whole to the next page; one taller
// than a whole page is split between its items over as many pages as it needs.
void ReportPass::print(const CompiledBand& compiled) {
    LaidOutBand laidOut = layout_.layout(compiled, state_, withImages());
    const auto fits = [&] { return y_ + laidOut.height <= bottom_ + tolerance; };
    if (!fits() && !openingPage_ && y_ > contentTop_ + tolerance) {
        newPage();
        laidOut = layout_.layout(compiled, state_, withImages()); // [Page#] has changed
    }
    while (!fits() && !openingPage_ && bottom_ - y_ > tolerance) {
        auto [head, rest] = splitBand(std::move(laidOut), bottom_ - y_);
        put(head, y_, bottom_);
        newPage();
        laidOut = std::move(rest);
    }
    put(laidOut, y_, bottom_); // a page header taller than the page is cut
    y_ += laidOut.height;
}

// Places a band's items on the page, cutting what passes below limit.
void ReportPass::put(const LaidOutBand& band, double top, double limit) {
    const bool cut = top + band.height > limit + tolerance;
    for (const PlacedItem& item : band.items) {
        PlacedItem placed = item;
        placed.rect.translate(left_, top);
        if (cut) {
            if (placed.rect.top() >= limit)
                continue;
            placed.rect.setBottom(std::min(placed.rect.bottom(), limit));
        }
        page_->items.append(std::move(placed));
    }
}

void ReportPass::openPage() {
    page_.emplace();
    page_->number = ++pageCount_;
    page_->size = pageSize_;
    state_.page = page_->number;
    y_ = top_;
    openingPage_ = true; // headers never move to another page
    columnHeadersOnPage_ = false;
    for (const size_t header : report_.pageHeaders)
        print(band(header));
    if (inMasterRows_) {
        for (const size_t header : report_.columnHeaders)
            print(band(header));
        columnHeadersOnPage_ = true;
    }
    openingPage_ = false;
    contentTop_ = y_;
}

void ReportPass::closePage() {
    std::vector<LaidOutBand> footers;
    double height = 0;
    for (const size_t footer : report_.pageFooters) {
        footers.push_back(layout_.layout(band(footer), state_, withImages()));
        height += footers.back().height;
    }
    double top = footerBottom_ - height;
    for (const LaidOutBand& footer : footers) {
        put(footer, top, pageSize_.height());
        top += footer.height;
    }
    if (sink_)
        (*sink_)(*page_);
    page_.reset();
}

void ReportPass::newPage() {
    closePage();
    openPage();
}

} // namespace

struct ReportRenderer::Impl {
    Impl(const ReportTemplate& report, ReportData& data) : report(report, data) {}
    CompiledReport report;
};

ReportRenderer::ReportRenderer(const ReportTemplate& report, ReportData& data)
    : impl_(std::make_unique<Impl>(report, data)) {}

ReportRenderer::~ReportRenderer() = default;

int ReportRenderer::run(const PageSink& sink) {
    const int pages = ReportPass(impl_->report, 0, nullptr).run();
    return ReportPass(impl_->report, pages, &sink).run();
}

} // namespace cnm
