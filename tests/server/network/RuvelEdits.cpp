/*
 * Builds salary edits of PTU rows and replays them on a local copy of the row: ruvelEdit marks the
 * changed fields, storeEdit copies just those into the row, and findRow locates the same record in
 * a packet even after its audit time has changed.
 */
#include "tests/server/network/RuvelEdits.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

namespace cnm::test {

DateTime auditStamp(int number) {
    return DateTime::fromQDateTime(QDateTime(QDate(2031, 1, 1), QTime(0, 0)).addSecs(number));
}

DeltaRow ruvelEdit(const DataPacket& packet, const QList<Variant>& row, double salary,
                   DateTime stamp) {
    // The new values start empty, one per field, and storeEdit takes empty as unchanged.
    DeltaRow edit{UpdateKind::Modify, row, QList<Variant>(row.size())};
    edit.newValues[fieldIndex(packet, QStringLiteral("SAL_ANUA"))] = salary;
    edit.newValues[fieldIndex(packet, QStringLiteral("ACT_HORA"))] = stamp;
    return edit;
}

void storeEdit(QList<Variant>& row, const DeltaRow& edit) {
    for (int i = 0; i < row.size(); ++i)
        if (!edit.newValues[i].isEmpty())
            row[i] = edit.newValues[i];
}

const QList<Variant>* findRow(const DataPacket& packet, const QList<Variant>& row) {
    // The key without the audit time, which the edits change.
    QList<int> identity;
    for (const char* name :
         {"COD_EMPR", "COD_EMPL", "NRO_CONT", "ANO_PROC", "TIP_LIQU", "SEC_LIQU"})
        identity.append(fieldIndex(packet, QString::fromLatin1(name)));
    // The result points into packet.rows, so it holds only while the packet lives and its rows
    // stay put.
    for (const QList<Variant>& candidate : packet.rows)
        if (std::all_of(identity.begin(), identity.end(),
                        [&](int field) { return candidate[field] == row[field]; }))
            return &candidate;
    return nullptr;
}

} // namespace cnm::test
