/*
 * Offers a field's possible values as radio buttons. A click goes through the link's Choose(),
 * which writes the value at once; a data change comes back through showField(), which checks the
 * matching button. New items or columns rebuild the buttons, whose ids are the item indexes.
 */
#include "platform/ui/DBRadioGroup.h"

#include "platform/Field.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace cnm {

DBRadioGroup::DBRadioGroup(const QString& caption, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)), layout_(new QGridLayout(this)) {
    link_.OnDataChange = [this] { showField(); };
    link_.OnEditingChange = [this] { setEnabled(link_.CanModify()); };
    // idClicked comes from clicks and not from setChecked(), so showing the field does not write
    // it back.
    connect(buttons_, &QButtonGroup::idClicked, this,
            [this](int item) { link_.Choose(Variant(valueOf(item))); });
    showField();
}

void DBRadioGroup::setItems(const QStringList& items) {
    items_ = items;
    rebuild();
}

void DBRadioGroup::setValues(const QStringList& values) {
    values_ = values;
    showField();
}

void DBRadioGroup::setColumns(int columns) {
    columns_ = std::max(1, columns);
    rebuild();
}

int DBRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

void DBRadioGroup::rebuild() {
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    for (int item = 0; item < items_.size(); ++item) {
        auto* button = new QRadioButton(items_[item], this);
        buttons_->addButton(button, item);
        // With 3 columns, item 4 goes to row 1, column 1.
        layout_->addWidget(button, item / columns_, item % columns_);
    }
    showField();
}

void DBRadioGroup::showField() {
    setEnabled(link_.CanModify());
    const cnm::Field* field = Field();
    const QString text = field ? field->Text() : QString();
    int checked = -1;
    // An empty text checks nothing, even when an item's value is empty.
    for (int item = 0; item < items_.size() && !text.isEmpty(); ++item) {
        if (valueOf(item) == text) {
            checked = item;
            break;
        }
    }
    // An exclusive group keeps one button checked: unchecking all needs it lifted for a moment.
    buttons_->setExclusive(false);
    for (QAbstractButton* button : buttons_->buttons()) {
        button->setChecked(buttons_->id(button) == checked);
    }
    buttons_->setExclusive(true);
}

QString DBRadioGroup::valueOf(int item) const {
    // With items A, B, C and values 1, 2, item 1 gives 2 and item 2 gives its caption C.
    return item < values_.size() ? values_[item] : items_.value(item);
}

} // namespace cnm
