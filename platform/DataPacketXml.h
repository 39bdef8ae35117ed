#pragma once

#include "platform/DataPacket.h"

#include <QString>

namespace cnm {

// A data packet as an XML file: the field definitions, then one ROW element per row whose
// attributes hold the non-null values. Raise EDatabaseError naming the file on failure.
void writeDataPacketXml(const QString& fileName, const DataPacket& packet);
DataPacket readDataPacketXml(const QString& fileName);

} // namespace cnm
