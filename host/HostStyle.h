#pragma once

class QApplication;

namespace cnm {

// The suite's look for everything the host shows, the module's forms included: Qt's Fusion
// style with the suite's accent blue for selections and links.
void ApplyHostStyle(QApplication& application);

} // namespace cnm
