#pragma once

#include <QString>

namespace cnm {

// The gauge of a progress window, as the process-state display drives it. The window's widgets
// implement it in a layer with a GUI; this one links none.
class ProgressGauge {
public:
    virtual ~ProgressGauge() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    // Foreground colour, each component 0-255.
    virtual void setColor(int red, int green, int blue) = 0;
    // Paints the gauge at once, before the caller goes on.
    virtual void repaintNow() = 0;
};

// One text of a progress window (employee, elapsed time, counter, description).
class ProgressText {
public:
    virtual ~ProgressText() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace cnm
