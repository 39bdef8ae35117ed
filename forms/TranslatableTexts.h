#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QObject;

// The texts of a component that the caption translation reaches, on Qt's classes: the caption
// is a button's or label's text, a group box's or menu's title, an action's text or the tab
// text of a tab page; the hint is the tool tip; the item list is a combo's or list's items.
// Components of our own publish "Caption", "Hint", "Items" / "Titulos" (string lists) and
// "ItemIndex" as Qt properties.
namespace cnm::translatable {

// Nothing when the component has no caption (or hint).
std::optional<QString> caption(const QObject& component);
void setCaption(QObject& component, const QString& text);
std::optional<QString> hint(const QObject& component);
void setHint(QObject& component, const QString& text);

// Nothing when the component has no item list.
std::optional<QStringList> itemTexts(const QObject& component);
void setItemText(QObject& component, int index, const QString& text);
// -1 when the component has no item index (or nothing is selected).
int itemIndex(const QObject& component);
void setItemIndex(QObject& component, int index);

// The component a label is the caption of (its buddy); null for anything else.
QObject* focusControl(const QObject& label);

} // namespace cnm::translatable
