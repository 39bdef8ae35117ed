#pragma once

#include "remote/ProgressDisplay.h"

#include <array>

namespace cnm::test {

// What a progress window shows: each text and the gauge as last set, and how often they were
// set, so that a test sees both what is on screen and whether a refresh touched it.
struct RecordedText : ProgressText {
    void setText(const QString& value) override {
        text = value;
        ++writes;
    }
    QString text;
    int writes = 0;
};

struct RecordedGauge : ProgressGauge {
    void setMaximum(int value) override {
        maximum = value;
        ++writes;
    }
    void setPosition(int value) override {
        position = value;
        ++writes;
    }
    void setColor(int red, int green, int blue) override {
        color = {red, green, blue};
        ++writes;
    }
    void repaintNow() override { ++repaints; }
    int maximum = -1;
    int position = -1;
    std::array<int, 3> color{-1, -1, -1};
    int writes = 0;
    int repaints = 0;
};

struct ProgressWindow {
    int writes() const {
        return gauge.writes + information.writes + time.writes + item.writes + description.writes;
    }
    RecordedGauge gauge;
    RecordedText information;
    RecordedText time;
    RecordedText item;
    RecordedText description;
};

} // namespace cnm::test
