#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace cnm {

// A list of lines whose text is every line followed by CR LF, with a change notification that
// waits while an update is open (the suite's string lists).
class StringList {
public:
    std::function<void()> OnChange;

    const QStringList& Lines() const { return lines_; }
    int Count() const { return static_cast<int>(lines_.size()); }
    QString Text() const;
    // Splits at CR LF, LF or CR; a final line break adds no empty line.
    void setText(const QString& text);
    void Assign(const QStringList& lines);
    void Add(const QString& line);
    void Clear();

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

private:
    void changed();

    QStringList lines_;
    int updateCount_ = 0;
};

} // namespace cnm
