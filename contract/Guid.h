#pragma once

#include <QString>
#include <array>

namespace cnm {

// A COM class identifier: 16 bytes, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
    quint32 data1 = 0;
    quint16 data2 = 0;
    quint16 data3 = 0;
    std::array<quint8, 8> data4{};

    // Raises EConvertError for anything but the 38-character braced form.
    static Guid fromString(const QString& text);
    QString toString() const; // upper-case hexadecimal in braces

    bool isNull() const { return *this == Guid(); }
    bool operator==(const Guid&) const = default;
};

} // namespace cnm
