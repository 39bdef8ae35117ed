#pragma once

#include "forms/master/SessionCompany.h"
#include "remote/SClientDataSet.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/EmbeddedSession.h"

#include <QHash>
#include <QList>
#include <gtest/gtest.h>

namespace cnm::test {

// The PTU data module on fresh demo data, its records of company 1 open and the current one of
// the open 2024 liquidation; dialogs that record what they are asked.
class PtuRecordsFixture : public testing::Test {
protected:
    void SetUp() override;

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    // The server's current time, remembered as the last one given.
    Variant serverNow();
    // The PTU records of company 1 as the server holds them now, in key order.
    QList<QList<Variant>> serverRecords();
    // The server's record of an employee's contract, year and liquidation, by field name;
    // empty when there is none.
    QHash<QString, Variant> serverRecord(const Variant& employee, const QString& contract, int year,
                                         const QString& type, int sequence);
    // The current record's data values, by field name.
    QHash<QString, Variant> currentValues();

    EmbeddedSession session;
    BoundDataModule bound{session};
    RecordingDialogs dialogs;
    int timesServerAsked = 0;
    Variant lastServerTime;

private:
    QList<QList<Variant>> readServer(const QString& statement);
};

// Milliseconds between two date-times.
double millisecondsBetween(const Variant& a, const Variant& b);

} // namespace cnm::test
