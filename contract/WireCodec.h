#pragma once

#include "platform/DataPacket.h"
#include "platform/Variant.h"

#include "proto/appserver.pb.h"

namespace cnm::wire {

// Nesting deeper than this is refused in both directions (protobuf's own parse limit is 100
// levels, two per array level).
inline constexpr int maxArrayDepth = 32;

// Encoding never fails for values the platform can hold (raises EVariantError for arrays nested
// deeper than maxArrayDepth). Decoding raises EVariantError, naming what is wrong, for a
// message that no client or server of ours would send: an unknown type code, a value that does
// not fit its type, too deep an array.
void encode(const Variant& value, cnmruvel::wire::Variant& out);
Variant decode(const cnmruvel::wire::Variant& in);

void encode(const DataPacket& packet, cnmruvel::wire::DataPacket& out);
DataPacket decode(const cnmruvel::wire::DataPacket& in);
void encode(const QList<ProviderParam>& params,
            google::protobuf::RepeatedPtrField<cnmruvel::wire::ProviderParam>& out);
QList<ProviderParam> decode(const google::protobuf::RepeatedPtrField<cnmruvel::wire::ProviderParam>& in);
void encode(const Delta& delta, cnmruvel::wire::Delta& out);
Delta decode(const cnmruvel::wire::Delta& in);
void encode(const QList<ReconcileError>& errors,
            google::protobuf::RepeatedPtrField<cnmruvel::wire::ReconcileError>& out);
QList<ReconcileError> decode(const google::protobuf::RepeatedPtrField<cnmruvel::wire::ReconcileError>& in);

} // namespace cnm::wire
