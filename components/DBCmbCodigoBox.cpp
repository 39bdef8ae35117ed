/*
 * Combo box that shows captions and stores codes, paired by line. Changing either list or the
 * sorting rebuilds all entries and then shows the field again, since clearing loses the selection.
 */
#include "components/DBCmbCodigoBox.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace cnm {

TDBCmbCodigoBox::TDBCmbCodigoBox(QWidget* parent) : DBComboBox(parent) {
    items_.OnChange = [this] { rebuild(); };
    codigos_.OnChange = [this] { rebuild(); };
}

void TDBCmbCodigoBox::setSorted(bool sorted) {
    sorted_ = sorted;
    rebuild();
}

QString TDBCmbCodigoBox::fieldTextOf(int index) const {
    return itemData(index).toString();
}

void TDBCmbCodigoBox::rebuild() {
    std::vector<std::pair<QString, QString>> entries;
    for (int line = 0; line < items_.Count(); ++line) {
        // A caption without a code line gets an empty code.
        entries.emplace_back(items_.Lines()[line], codigos_.Lines().value(line));
    }
    if (sorted_) {
        // Sorting pairs keeps each code with its caption; equal captions keep their order.
        std::stable_sort(entries.begin(), entries.end(), [](const auto& left, const auto& right) {
            return left.first.compare(right.first, Qt::CaseInsensitive) < 0;
        });
    }
    clear();
    for (const auto& [text, code] : entries) {
        addItem(text, code);
    }
    showField();
}

} // namespace cnm
