#pragma once

#include "contract/AppServer.h"
#include "platform/DateTime.h"
#include "tests/support/PacketFields.h"

namespace cnm::test {

inline const QString ruvelProvider = QStringLiteral("DtsPNmRuvel");

// An audit time no demo row has, distinct for each number.
DateTime auditStamp(int number);

// An edit of a PTU record as the form makes it: a new salary and a new audit time. The audit
// time is part of the key, so a client holding the row as it was before no longer finds it.
DeltaRow ruvelEdit(const DataPacket& packet, const QList<Variant>& row, double salary,
                   DateTime stamp);

// `row` as the database holds it once `edit` is stored.
void storeEdit(QList<Variant>& row, const DeltaRow& edit);

// The row of the same company, employee, contract and liquidation as `row`, as `packet` holds it.
const QList<Variant>* findRow(const DataPacket& packet, const QList<Variant>& row);

} // namespace cnm::test
