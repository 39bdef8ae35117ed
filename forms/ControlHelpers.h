#pragma once

#include <QColor>
#include <QList>

class QTabWidget;
class QWidget;

namespace cnm {

enum class Enablement { Disabled, Enabled };

// Enables or disables a control and everything inside it, colouring each with the colour of
// that state unless the colour is invalid (the "none" colour). Null controls are skipped.
void setEnabledWithChildren(QWidget* control, Enablement enablement, const QColor& enabledColour,
                            const QColor& disabledColour);
void setEnabledWithChildren(const QList<QWidget*>& controls, Enablement enablement,
                            const QColor& enabledColour, const QColor& disabledColour);

enum class ActiveTab { Hidden, Shown };
enum class OtherTabs { LeftAsTheyAre, Hidden };

// Makes page `pageIndex` current when it exists (else the current page stays) and sets the
// visibility of the current page's tab; the other tabs are hidden first when asked.
void selectPage(QTabWidget* pages, int pageIndex, ActiveTab activeTab, OtherTabs otherTabs);

enum class Centring { Horizontal, HorizontalAndVertical };

// Centres `control` on the size of `area`, in the control's own parent's coordinates, whatever
// `area` is.
void centreControl(QWidget* control, const QWidget* area, Centring centring);

} // namespace cnm
