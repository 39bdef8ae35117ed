// Feeds arbitrary bytes to the decoders, as a hostile peer would send them.
#include "contract/WireCodec.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <google/protobuf/stubs/logging.h>

namespace {

namespace pb = cnmruvel::wire;

void decodeCall(const std::uint8_t* data, std::size_t size) {
    pb::CallRequest request;
    if (!request.ParseFromArray(data, static_cast<int>(size)))
        return;
    for (const pb::Variant& argument : request.arguments())
        cnm::wire::decode(argument);
}

void decodeGetRecords(const std::uint8_t* data, std::size_t size) {
    pb::GetRecordsRequest request;
    if (request.ParseFromArray(data, static_cast<int>(size)))
        cnm::wire::decode(request.params());
}

void decodeApplyUpdates(const std::uint8_t* data, std::size_t size) {
    pb::ApplyUpdatesRequest request;
    if (request.ParseFromArray(data, static_cast<int>(size)))
        cnm::wire::decode(request.delta());
}

void decodeRecords(const std::uint8_t* data, std::size_t size) {
    pb::GetRecordsReply reply;
    if (reply.ParseFromArray(data, static_cast<int>(size)))
        cnm::wire::decode(reply.packet());
}

} // namespace

// protobuf logs every message it cannot parse; hostile bytes are all this target parses.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX))
        return 0;
    // The first byte picks the request, the rest is its message.
    using Decoder = void (*)(const std::uint8_t*, std::size_t);
    static constexpr Decoder decoders[] = {decodeCall, decodeGetRecords, decodeApplyUpdates,
                                           decodeRecords};
    try {
        decoders[data[0] % std::size(decoders)](data + 1, size - 1);
    } catch (const cnm::Exception&) {
        // Refusing a malformed message is the expected outcome.
    }
    return 0;
}
