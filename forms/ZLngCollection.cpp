/*
 * Stores translation items in a vector that owns them, with bounds-checked access, and builds on
 * it a typed list of controls. An item keeps a reference to its collection and asks it for its
 * position, so the collection must outlive the item.
 */
#include "forms/ZLngCollection.h"

#include "platform/Exceptions.h"

#include <algorithm>

namespace cnm {

int TZLngCollectionItem::Index() const {
    return collection_.positionOf(*this);
}

QString TZLngCollectionItem::DisplayName() const {
    return {};
}

int TZLngOwnedCollection::CountActivos() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const auto& item) { return item->Activo(); }));
}

// Searched by address at each call, so an item's index stays right after insertions before it.
int TZLngOwnedCollection::positionOf(const TZLngCollectionItem& item) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&item](const auto& held) { return held.get() == &item; });
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

TZLngCollectionItem& TZLngOwnedCollection::insertItem(int index,
                                                      std::unique_ptr<TZLngCollectionItem> item) {
    // The index may equal Count(), which appends: with two items 0 to 2 are accepted and 3 throws.
    // itemAt() stops one lower.
    if (index < 0 || index > Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return **items_.insert(items_.begin() + index, std::move(item));
}

TZLngCollectionItem& TZLngOwnedCollection::itemAt(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *items_[static_cast<size_t>(index)];
}

void TZLngGdControlItem::setControl(QObject* control) {
    // A null control leaves the label and the owner as they were.
    FControl = control;
    if (!control)
        return;
    if (FEtiqueta.trimmed().isEmpty())
        FEtiqueta = control->objectName();
    FOwner = control->parent();
}

QString TZLngGdControlItem::DisplayName() const {
    if (!FControl)
        return QStringLiteral("Control %1").arg(Index());
    if (FEtiqueta.trimmed().isEmpty())
        return FControl->objectName();
    // Label "Save" on control "btnOk" gives "Save (btnOk)". Passing both arguments in one call
    // keeps a "%2" inside the label from being replaced.
    return QStringLiteral("%1 (%2)").arg(FEtiqueta, FControl->objectName());
}

TZLngGdControlItem& TZLngGdControlList::Insert(int Index) {
    // The cast holds because insertItem is protected and this method passes it the derived type.
    return static_cast<TZLngGdControlItem&>(
        insertItem(Index, std::make_unique<TZLngGdControlItem>(*this)));
}

TZLngGdControlItem& TZLngGdControlList::Items(int index) const {
    return static_cast<TZLngGdControlItem&>(itemAt(index));
}

} // namespace cnm
