#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstring>

namespace cnm::server {

// The last short text read in one column, given again while the column repeats it (a state, a
// type code, the user of the last change): such a text then costs a comparison instead of a
// decoding and an allocation, and the rows of a packet share one string.
class RepeatedText {
public:
    // The text of `bytes` as `decode` makes it, or the kept one when the bytes are the same.
    // `decode` may leave `bytes` invalid (SQLite's conversions do).
    template <typename Decode> QString text(QByteArrayView bytes, Decode decode) {
        if (bytes.size() == length_ && std::memcmp(bytes.data(), bytes_, size_t(length_)) == 0)
            return text_;
        const bool keep = bytes.size() <= qsizetype(sizeof(bytes_));
        if (keep) {
            length_ = bytes.size();
            std::memcpy(bytes_, bytes.data(), size_t(length_));
        }
        QString decoded = decode();
        if (keep)
            text_ = decoded;
        return decoded;
    }

private:
    char bytes_[16] = {};
    qsizetype length_ = -1;
    QString text_;
};

} // namespace cnm::server
