#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace cnm {

// An ordered list of components that owns them: destroyed from the last to the first.
class TZListComponents {
public:
    TZListComponents() = default;
    ~TZListComponents();
    TZListComponents(const TZListComponents&) = delete;
    TZListComponents& operator=(const TZListComponents&) = delete;

    // Appends a new, ownerless, empty component and returns its index.
    int Add();
    // Takes ownership of a component made elsewhere and returns its index.
    int Add(QObject* component);
    int Count() const { return items_.size(); }
    QObject* operator[](int index) const { return items_.value(index); }

    // The first entry whose name, trimmed and upper-cased, matches; null when none.
    QObject* ItemByName(const QString& aName) const;
    template <typename T> bool ItemIs(const QString& aName) const {
        return dynamic_cast<T*>(ItemByName(aName)) != nullptr;
    }
    template <typename T> bool ItemIs(int aIndex) const {
        return dynamic_cast<T*>(items_.value(aIndex)) != nullptr;
    }

private:
    QList<QObject*> items_;
};

// The module's component registry: made with the master form and freed with it; null
// meanwhile.
TZListComponents* ComponentRegistry();
void setComponentRegistry(TZListComponents* registry);

} // namespace cnm
