/*
 * Builds a dialog with one radio button per option, sizes it to its texts, runs it and returns the
 * index chosen. The widgets are children of a dialog on the stack, so they are freed with it on
 * return.
 */
#include "forms/OptionDialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace cnm {

int selectOption(QWidget* owner, const QString& caption, const QStringList& options, int selected,
                 const QString& groupCaption) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("dlgInputSelect"));
    dialog.setWindowTitle(caption.trimmed());
    dialog.setMinimumSize(287, 102);
    dialog.resize(287, 102);
    const QFontMetrics metrics(dialog.font());
    // Measures the trimmed text, since that is what the captions and buttons show.
    auto width = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text.trimmed());
    };

    auto* group = new QGroupBox(&dialog);
    group->setObjectName(QStringLiteral("rdgTipSele"));
    group->setTitle(groupCaption.trimmed().isEmpty() ? QStringLiteral("Seleccione una opción")
                                                     : groupCaption.trimmed());
    int groupWidth = std::max({185, width(group->title()) + 32, width(dialog.windowTitle())});
    int groupHeight = 24;
    auto* buttons = new QButtonGroup(&dialog);
    for (int k = 0; k < options.size(); ++k) {
        auto* option = new QRadioButton(options[k].trimmed(), group);
        // The button's id is its index in options, which is why checkedId can be returned as the
        // result.
        buttons->addButton(option, k);
        // Rows are 28 pixels apart: options 0, 1 and 2 sit at y = 16, 44 and 72. Three options
        // give a groupHeight of 84, and the box becomes 104 high.
        option->move(8, 20 + k * 28 - 4);
        groupHeight = (k + 1) * 28;
        groupWidth = std::max(groupWidth, width(options[k]) + 32);
    }
    // An index outside the list checks nothing, so confirming straight away returns -1.
    if (selected >= 0 && selected < options.size())
        buttons->button(selected)->setChecked(true);
    group->setGeometry(8, 8, groupWidth, groupHeight + 20);

    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    ok->setGeometry(group->x() + group->width() + 8, 8, 75, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(ok->x(), ok->y() + ok->height() + 8, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QWidget::setTabOrder(group, ok);
    QWidget::setTabOrder(ok, cancel);

    const int clientHeight = std::max(dialog.height(), group->y() + group->height() + 8);
    // The 24 is three gaps of 8: left of the group, between group and button, and right of the
    // button. A group 185 wide needs 185 + 75 + 24 = 284, so the minimum of 287 still holds.
    const int clientWidth = std::max(
        {dialog.width(), width(dialog.windowTitle()) + 64, group->width() + ok->width() + 24});
    dialog.resize(clientWidth, clientHeight);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return buttons->checkedId();
}

} // namespace cnm
