#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace cnm {

// A modal choice among options built at run time (dialog dlgInputSelect over the owner): the
// index of the chosen option, or -1 when the user cancels or confirms without a choice.
// `selected` is checked at first when it is a valid index; a blank group caption shows
// "Seleccione una opción".
int selectOption(QWidget* owner, const QString& caption, const QStringList& options, int selected,
                 const QString& groupCaption);

} // namespace cnm
