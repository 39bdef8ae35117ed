#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace cnm {

class TZLngOwnedCollection;

// An item of the translation component's collections: it can be switched off.
class TZLngCollectionItem {
public:
    virtual ~TZLngCollectionItem() = default;
    TZLngCollectionItem(const TZLngCollectionItem&) = delete;
    TZLngCollectionItem& operator=(const TZLngCollectionItem&) = delete;

    bool Activo() const { return FActivo; }
    void setActivo(bool activo) { FActivo = activo; }
    // The item's position in its collection.
    int Index() const;
    virtual QString DisplayName() const;

protected:
    explicit TZLngCollectionItem(TZLngOwnedCollection& collection) : collection_(collection) {}

private:
    bool FActivo = true;
    TZLngOwnedCollection& collection_;
};

// A collection of items that belongs to a component.
class TZLngOwnedCollection {
public:
    explicit TZLngOwnedCollection(QObject* owner) : owner_(owner) {}
    virtual ~TZLngOwnedCollection() = default;
    TZLngOwnedCollection(const TZLngOwnedCollection&) = delete;
    TZLngOwnedCollection& operator=(const TZLngOwnedCollection&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    int CountActivos() const;
    QObject* CollectionOwner() const { return owner_; }
    int positionOf(const TZLngCollectionItem& item) const;

protected:
    TZLngCollectionItem& insertItem(int index, std::unique_ptr<TZLngCollectionItem> item);
    TZLngCollectionItem& itemAt(int index) const;

private:
    QObject* owner_;
    std::vector<std::unique_ptr<TZLngCollectionItem>> items_;
};

// A control whose texts the label mode translates under a key of its own (Etiqueta), with the
// design-time lines of its item list (Strings) as the texts to look up.
class TZLngGdControlItem : public TZLngCollectionItem {
public:
    explicit TZLngGdControlItem(TZLngOwnedCollection& collection)
        : TZLngCollectionItem(collection) {}

    // Null once the control is destroyed.
    QObject* Control() const { return FControl; }
    // Names the item after the control when it has no label yet; the owner becomes the
    // control's owner.
    void setControl(QObject* control);
    const QString& Etiqueta() const { return FEtiqueta; }
    void setEtiqueta(const QString& etiqueta) { FEtiqueta = etiqueta; }
    const QStringList& Strings() const { return FStrings; }
    void setStrings(const QStringList& strings) { FStrings = strings; }
    QObject* Owner() const { return FOwner; }

    QString DisplayName() const override;
    // Copies the control only.
    void Assign(const TZLngGdControlItem& source) { FControl = source.FControl; }

private:
    QPointer<QObject> FControl;
    QString FEtiqueta;
    QStringList FStrings;
    QPointer<QObject> FOwner;
};

// The configured controls of a translation component.
class TZLngGdControlList : public TZLngOwnedCollection {
public:
    using TZLngOwnedCollection::TZLngOwnedCollection;

    TZLngGdControlItem& Add() { return Insert(Count()); }
    TZLngGdControlItem& Insert(int Index);
    TZLngGdControlItem& Items(int index) const;
};

} // namespace cnm
