/*
 * Reads and writes a component's caption, hint, item lines and selected index through one set of
 * free functions, whatever its class. Each function tries the Qt classes it knows in turn and
 * falls back to a Qt property looked up by name. The readers tell "no such text" apart from an
 * empty text, so a caller reads first and calls the setter after a value came back. No state is
 * kept between calls.
 */
#include "forms/TranslatableTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>

namespace cnm::translatable {
namespace {

constexpr char CaptionProperty[] = "Caption";
constexpr char HintProperty[] = "Hint";
constexpr char ItemsProperty[] = "Items";
constexpr char TitlesProperty[] = "Titulos";
constexpr char ItemIndexProperty[] = "ItemIndex";

// A page of a tab widget sits in the widget's internal stack.
QTabWidget* tabsOfPage(const QObject& component) {
    // QTabWidget reparents its pages to an inner QStackedWidget, so the tab widget is two parents
    // up. A page of a standalone QStackedWidget passes this test, and the last cast then gives
    // null for it.
    const auto* page = qobject_cast<const QWidget*>(&component);
    if (!page || !qobject_cast<QStackedWidget*>(page->parent()))
        return nullptr;
    return qobject_cast<QTabWidget*>(page->parent()->parent());
}

// Pages are compared by address. With -1, QTabWidget's tabText gives an empty string and
// setTabText does nothing.
int pageIndex(const QTabWidget& tabs, const QObject& page) {
    for (int index = 0; index < tabs.count(); ++index)
        if (tabs.widget(index) == &page)
            return index;
    return -1;
}

std::optional<QString> stringProperty(const QObject& component, const char* name) {
    const QVariant value = component.property(name);
    // An absent property comes back as an invalid QVariant, so this one test covers both "not
    // there" and "of another type"; a number is not turned into text.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// "Items" wins when both are string lists. The pointer returned refers to a constant of this
// namespace, so it stays valid after the call.
const char* itemsProperty(const QObject& component) {
    for (const char* name : {ItemsProperty, TitlesProperty})
        if (component.property(name).typeId() == QMetaType::QStringList)
            return name;
    return nullptr;
}

} // namespace

// The first matching class decides: a group box that is itself a tab page gives its own title, not
// the tab's text. An empty text is still a caption.
std::optional<QString> caption(const QObject& component) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&component))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&component))
        return label->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&component))
        return group->title();
    if (const auto* menu = qobject_cast<const QMenu*>(&component))
        return menu->title();
    if (const auto* action = qobject_cast<const QAction*>(&component))
        return action->text();
    if (const auto* dock = qobject_cast<const QDockWidget*>(&component))
        return dock->windowTitle();
    if (QTabWidget* tabs = tabsOfPage(component))
        return tabs->tabText(pageIndex(*tabs, component));
    return stringProperty(component, CaptionProperty);
}

// The tests must stay in the same order as in caption(), or a text would be read from one place
// and written to another. The last branch makes Qt add a dynamic "Caption" property when the class
// declares none, after which caption() finds one.
void setCaption(QObject& component, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(&component))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(&component))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(&component))
        group->setTitle(text);
    else if (auto* menu = qobject_cast<QMenu*>(&component))
        menu->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(&component))
        action->setText(text);
    else if (auto* dock = qobject_cast<QDockWidget*>(&component))
        dock->setWindowTitle(text);
    else if (QTabWidget* tabs = tabsOfPage(component))
        tabs->setTabText(pageIndex(*tabs, component), text);
    else
        component.setProperty(CaptionProperty, text);
}

// A widget has a hint even when its tool tip is empty, and its "Hint" property is not looked at.
std::optional<QString> hint(const QObject& component) {
    if (const auto* widget = qobject_cast<const QWidget*>(&component))
        return widget->toolTip();
    return stringProperty(component, HintProperty);
}

void setHint(QObject& component, const QString& text) {
    if (auto* widget = qobject_cast<QWidget*>(&component))
        widget->setToolTip(text);
    else
        component.setProperty(HintProperty, text);
}

// The lines are a copy, so later changes to the component do not reach them. An empty combo or
// list gives an empty list, not nothing.
std::optional<QStringList> itemTexts(const QObject& component) {
    if (const auto* combo = qobject_cast<const QComboBox*>(&component)) {
        QStringList lines;
        for (int i = 0; i < combo->count(); ++i)
            lines.append(combo->itemText(i));
        return lines;
    }
    if (const auto* list = qobject_cast<const QListWidget*>(&component)) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }
    if (const char* name = itemsProperty(component))
        return component.property(name).toStringList();
    return std::nullopt;
}

// The index must lie within the list that itemTexts() returns: neither the list widget's item nor
// the string list's element is checked here.
void setItemText(QObject& component, int index, const QString& text) {
    if (auto* combo = qobject_cast<QComboBox*>(&component)) {
        combo->setItemText(index, text);
    } else if (auto* list = qobject_cast<QListWidget*>(&component)) {
        list->item(index)->setText(text);
    } else if (const char* name = itemsProperty(component)) {
        // The property yields a copy, so one line is changed by writing the whole list back. The
        // component may take that as a new list and lose its selection.
        QStringList lines = component.property(name).toStringList();
        lines[index] = text;
        component.setProperty(name, lines);
    }
}

int itemIndex(const QObject& component) {
    if (const auto* combo = qobject_cast<const QComboBox*>(&component))
        return combo->currentIndex();
    if (const auto* list = qobject_cast<const QListWidget*>(&component))
        return list->currentRow();
    const QVariant index = component.property(ItemIndexProperty);
    // A value that does not convert to a number reads as 0, not -1.
    return index.isValid() ? index.toInt() : -1;
}

void setItemIndex(QObject& component, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(&component))
        combo->setCurrentIndex(index);
    else if (auto* list = qobject_cast<QListWidget*>(&component))
        list->setCurrentRow(index);
    else if (component.property(ItemIndexProperty).isValid())
        component.setProperty(ItemIndexProperty, index);
}

QObject* focusControl(const QObject& label) {
    const auto* asLabel = qobject_cast<const QLabel*>(&label);
    return asLabel ? asLabel->buddy() : nullptr;
}

} // namespace cnm::translatable
