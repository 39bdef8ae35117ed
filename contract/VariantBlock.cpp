/*
 * Turns variants into a run of bytes and back. Writing appends to a string that the caller owns,
 * and reading moves a cursor over bytes that the reader only borrows, so the block must outlive
 * it. Both directions derive the payload form from the type code alone; the block stores no tag
 * for it, so the two switches must stay mirror images of each other.
 */
#include "contract/VariantBlock.h"

#include "contract/WireCodec.h"
#include "contract/WireValue.h"

#include <QStringEncoder>
#include <QtEndian>
#include <cstring>

namespace cnm::wire {
namespace {

using namespace detail;

// Puts the low seven bits first and sets the high bit on every byte but the last: 300 becomes AC
// 02. A full 64-bit value takes ten bytes.
void appendVarint(std::string& block, quint64 value) {
    if (value < 0x80) {
        block += static_cast<char>(value);
        return;
    }
    while (value >= 0x80) {
        block += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    block += static_cast<char>(value);
}

// Interleaves the signs so that small negative numbers stay short: 0, -1, 1, -2 become 0, 1, 2, 3.
// The left shift is done unsigned, and value >> 63 gives all ones for a negative number, which
// flips the shifted bits.
quint64 zigZag(qint64 value) {
    return (static_cast<quint64>(value) << 1) ^ static_cast<quint64>(value >> 63);
}

// The lowest bit is the sign: 3 gives 1 ^ -1, which is -2.
qint64 unZigZag(quint64 value) {
    return static_cast<qint64>(value >> 1) ^ -static_cast<qint64>(value & 1);
}

void appendSized(std::string& block, const char* data, qsizetype size) {
    appendVarint(block, static_cast<quint64>(size));
    block.append(data, static_cast<size_t>(size));
}

// Short texts, the bulk of a packet, are encoded in place behind a one-byte length.
void appendText(std::string& block, const QString& text) {
    // A UTF-16 unit needs at most three bytes in UTF-8, so up to 42 units (126 bytes) are sure to
    // fit a one-byte length; 43 units could need 129 and take the other path.
    const qsizetype longest = text.size() * 3;
    if (longest >= 0x80) {
        const QByteArray utf8 = text.toUtf8();
        appendSized(block, utf8.constData(), utf8.size());
        return;
    }
    const size_t at = block.size();
    block.resize(at + 1 + static_cast<size_t>(longest));
    // Taken only after the resize, which may move the buffer.
    char* const start = block.data() + at + 1;
    QStringEncoder encoder(QStringEncoder::Utf8);
    const auto length = static_cast<size_t>(encoder.appendToBuffer(start, text) - start);
    // The real length is known only now: for "é" four bytes were added, the length byte holds 2,
    // and the unused last byte is cut off.
    block[at] = static_cast<char>(length);
    block.resize(at + 1 + length);
}

// The type is checked before anything is written, so a refused top-level value leaves the block as
// it was. A refusal inside an array leaves the bytes written before it.
void appendAt(std::string& block, const Variant& value, int depth) {
    const Payload payload = payloadToSend(value.type());
    appendVarint(block, value.type());
    switch (payload) {
    case Payload::None:
        return;
    case Payload::Signed:
        appendVarint(block, zigZag(signedPayload(value)));
        return;
    case Payload::Unsigned:
        appendVarint(block, unsignedPayload(value));
        return;
    case Payload::Real: {
        char bytes[sizeof(double)];
        qToLittleEndian(realPayload(value), bytes);
        block.append(bytes, sizeof bytes);
        return;
    }
    case Payload::Boolean:
        block += value.toBool() ? '\1' : '\0';
        return;
    case Payload::Text:
        appendText(block, value.toString());
        return;
    case Payload::Bytes: {
        const QByteArray bytes = value.toBytes();
        appendSized(block, bytes.constData(), bytes.size());
        return;
    }
    case Payload::Array:
        // The depth counts the enclosing arrays, starting from 0, so 32 nested arrays pass and a
        // 33rd is refused, even an empty one.
        if (depth >= maxArrayDepth)
            failTooDeep();
        appendVarint(block, static_cast<quint64>(value.count()));
        for (const Variant& element : value.elements())
            appendAt(block, element, depth + 1);
        return;
    }
}

[[noreturn]] void failCut() {
    fail(QStringLiteral("the block ends inside a value"));
}

} // namespace

void appendVariant(std::string& block, const Variant& value) {
    appendAt(block, value, 0);
}

Variant VariantBlockReader::next() {
    return readAt(0);
}

quint64 VariantBlockReader::readVarint() {
    quint64 value = 0;
    // The shift runs from 0 to 63, so a tenth byte that still announces another one ends in the
    // failure below.
    for (int shift = 0; shift < 64; shift += 7) {
        if (next_ == end_)
            failCut();
        const auto byte = static_cast<quint8>(*next_++);
        value |= static_cast<quint64>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
    fail(QStringLiteral("a number runs past 64 bits"));
}

// The length is compared with what is left instead of being added to the cursor, so a huge
// received length cannot overflow the pointer. The returned view points into the block.
std::string_view VariantBlockReader::readBytes(quint64 length) {
    if (length > static_cast<quint64>(end_ - next_))
        failCut();
    const std::string_view bytes(next_, static_cast<size_t>(length));
    next_ += length;
    return bytes;
}

Variant VariantBlockReader::readAt(int depth) {
    const quint64 code = readVarint();
    // A code past 32 bits is clamped, not truncated: 0x100000003 would otherwise pass for type 3.
    // The clamped value is above 16 bits, so payloadReceived refuses it.
    const auto type = code > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<quint32>(code);
    switch (payloadReceived(type)) {
    case Payload::None:
        return fromNone(type);
    case Payload::Signed:
        return fromSigned(type, unZigZag(readVarint()));
    case Payload::Unsigned:
        return fromUnsigned(readVarint());
    case Payload::Real:
        return fromReal(type, qFromLittleEndian<double>(readBytes(sizeof(double)).data()));
    case Payload::Boolean: {
        const char byte = readBytes(1).front();
        if (byte != '\0' && byte != '\1')
            fail(QStringLiteral("a Boolean holds %1").arg(static_cast<int>(byte)));
        return Variant(byte == '\1');
    }
    case Payload::Text: {
        const std::string_view text = readBytes(readVarint());
        return fromText(type, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    case Payload::Bytes: {
        const std::string_view bytes = readBytes(readVarint());
        return Variant(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    case Payload::Array: {
        // Tested before the elements are read, which bounds the recursion whatever the bytes
        // announce.
        if (depth >= maxArrayDepth)
            failTooDeep();
        const quint64 count = readVarint();
        // Every element takes at least its type byte: a count cannot reserve more than arrived.
        if (count > static_cast<quint64>(end_ - next_))
            failCut();
        QList<Variant> elements;
        elements.reserve(static_cast<qsizetype>(count));
        for (quint64 i = 0; i < count; ++i)
            elements.append(readAt(depth + 1));
        return Variant(elements);
    }
    }
    return {};
}

} // namespace cnm::wire
