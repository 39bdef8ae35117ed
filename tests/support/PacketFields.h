#pragma once

#include "platform/DataPacket.h"

namespace cnm::test {

// The position of a field in a packet; a test failure (and 0) when the packet has none.
int fieldIndex(const DataPacket& packet, const QString& name);

} // namespace cnm::test
