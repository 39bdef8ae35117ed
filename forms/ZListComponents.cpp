/*
 * Holds components in order, owns them and finds them by name, and keeps one module-wide pointer
 * to such a list. That pointer does not own the list: replacing it frees nothing, so whoever frees
 * the list must also reset it.
 */
#include "forms/ZListComponents.h"

namespace cnm {
namespace {

TZListComponents* registry = nullptr;

} // namespace

TZListComponents* ComponentRegistry() {
    return registry;
}

void setComponentRegistry(TZListComponents* componentRegistry) {
    registry = componentRegistry;
}

TZListComponents::~TZListComponents() {
    for (qsizetype i = items_.size() - 1; i >= 0; --i) {
        delete items_[i];
        // Clearing the slot lets a lookup made while the remaining components are destroyed skip
        // this one.
        items_[i] = nullptr;
    }
    items_.clear();
}

int TZListComponents::Add() {
    return Add(new QObject());
}

int TZListComponents::Add(QObject* component) {
    items_.append(component);
    return static_cast<int>(items_.size() - 1);
}

// A blank name matches the first unnamed entry, such as one made by Add().
QObject* TZListComponents::ItemByName(const QString& aName) const {
    const QString wanted = aName.trimmed().toUpper();
    for (QObject* item : items_)
        if (item && item->objectName().trimmed().toUpper() == wanted)
            return item;
    return nullptr;
}

} // namespace cnm
