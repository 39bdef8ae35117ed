#pragma once

// Small templates and in-memory data for the report engine's tests.
#include "platform/ClientDataSet.h"
#include "reports/ReportLayout.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace cnm::test {

inline ReportItem memo(const QString& name, QRectF geometry, const QString& text) {
    ReportItem item;
    item.kind = ReportItemKind::Memo;
    item.name = name;
    item.geometry = geometry;
    item.text = text;
    return item;
}

inline ReportBand band(ReportBandKind kind, const QString& name, double height,
                       QList<ReportItem> items, const QString& dataSet = {}) {
    ReportBand result;
    result.kind = kind;
    result.name = name;
    result.height = height;
    result.items = std::move(items);
    result.dataSet = dataSet;
    return result;
}

// Fields (name, type) and rows of values, in that order.
inline void fillTable(ClientDataSet& table,
                      const std::vector<std::pair<QString, FieldType>>& fields,
                      const std::vector<std::vector<Variant>>& rows) {
    for (const auto& [name, type] : fields)
        table.FieldDefs().Add(name, type, type == FieldType::String ? 1000 : 0);
    table.CreateDataSet();
    for (const auto& row : rows) {
        table.Append();
        for (size_t column = 0; column < row.size(); ++column)
            table.Fields()[static_cast<int>(column)].setValue(row[column]);
        table.Post();
    }
    table.First();
}

inline std::vector<LaidOutPage> renderPages(const ReportTemplate& report, ReportData& data) {
    std::vector<LaidOutPage> pages;
    ReportRenderer(report, data).run([&](const LaidOutPage& page) { pages.push_back(page); });
    return pages;
}

// The items of a page whose text is not empty, from the top down.
inline QStringList texts(const LaidOutPage& page) {
    QList<PlacedItem> items;
    for (const PlacedItem& item : page.items) {
        if (!item.text.isEmpty())
            items.append(item);
    }
    std::stable_sort(items.begin(), items.end(), [](const PlacedItem& a, const PlacedItem& b) {
        return a.rect.top() < b.rect.top() - 0.01 ||
               (a.rect.top() < b.rect.top() + 0.01 && a.rect.left() < b.rect.left());
    });
    QStringList result;
    for (const PlacedItem& item : items)
        result.append(item.text);
    return result;
}

inline const PlacedItem* findPlaced(const LaidOutPage& page, const QString& itemName,
                                    int occurrence = 0) {
    for (const PlacedItem& item : page.items) {
        if (item.item->name == itemName && occurrence-- == 0)
            return &item;
    }
    return nullptr;
}

} // namespace cnm::test
