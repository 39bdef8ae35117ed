/*
 * Looks a field up by name from the front, so the first of several equal names wins.
 */
#include "tests/support/PacketFields.h"

#include <gtest/gtest.h>

namespace cnm::test {

int fieldIndex(const DataPacket& packet, const QString& name) {
    for (int i = 0; i < packet.fields.size(); ++i)
        if (packet.fields[i].Name == name)
            return i;
    // Does not end the test, so a position must still be returned.
    ADD_FAILURE() << "no field " << name.toStdString();
    return 0;
}

} // namespace cnm::test
