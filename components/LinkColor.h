#pragma once

#include <QColor>

namespace cnm {

// The suite's accent blue, which links and the focus show in.
inline QColor linkColor() {
    return QColor(47, 124, 187);
}

} // namespace cnm
