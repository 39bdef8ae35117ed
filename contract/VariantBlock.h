#pragma once

#include "platform/Variant.h"

#include <string>
#include <string_view>

// Variants one after another in a compact byte form, for the bulk of a data packet: each value
// is its type code as a varint, then its payload (a zig-zag varint for the signed integer
// codes and currency, a varint for UInt64, eight little-endian bytes for reals and dates, one
// byte for a Boolean, a varint length and the bytes for texts (UTF-8) and byte arrays, a varint
// count and the elements for arrays).
namespace cnm::wire {

// Raises EVariantError for a value that cannot be sent (see encode in WireCodec.h).
void appendVariant(std::string& block, const Variant& value);

// Reads the values of a block in order. next() raises EVariantError, naming what is wrong, for
// bytes that no writer of ours produces.
class VariantBlockReader {
public:
    explicit VariantBlockReader(std::string_view block)
        : next_(block.data()), end_(block.data() + block.size()) {}

    Variant next();
    bool atEnd() const { return next_ == end_; }

private:
    Variant readAt(int depth);
    quint64 readVarint();
    std::string_view readBytes(quint64 length);

    const char* next_;
    const char* end_;
};

} // namespace cnm::wire
