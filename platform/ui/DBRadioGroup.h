#pragma once

#include "platform/ui/BoundControl.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

namespace cnm {

// A group of radio buttons bound to one field: item i writes Values line i (its caption when
// Values has no such line), and the field's text checks the item whose value it is; no item is
// checked for any other text. The items fill Columns columns, row by row.
class DBRadioGroup : public QGroupBox, public BoundInput {
public:
    explicit DBRadioGroup(const QString& caption = {}, QWidget* parent = nullptr);

    const QStringList& Items() const { return items_; }
    void setItems(const QStringList& items);
    const QStringList& Values() const { return values_; }
    void setValues(const QStringList& values);
    int Columns() const { return columns_; }
    void setColumns(int columns);
    // The checked item, -1 for none.
    int ItemIndex() const;

private:
    void rebuild();
    void showField();
    QString valueOf(int item) const;

    QStringList items_;
    QStringList values_;
    int columns_ = 1;
    QButtonGroup* buttons_;
    QGridLayout* layout_;
};

} // namespace cnm
