// Copy, cut and paste of whole PTU records on the real server.
#include "forms/master/RecordClipboard.h"

#include "platform/Exceptions.h"
#include "tests/forms/master/PtuRecordsFixture.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString pendingMessage = u"Hay cambios pendientes que deben ser aplicados y/o cancelados "
                               "antes de continuar. Valide por favor."_s;
// The audit fields, which a paste fills in by itself. Comparisons of a copy with its original
// leave them out and check them separately.
const QStringList stamps = {u"ACT_USUA"_s, u"ACT_HORA"_s, u"ACT_ESTA"_s};

class RecordClipboardTest : public test::PtuRecordsFixture {
protected:
    // The clipboard is reached through a free function and outlives the fixture object, so a
    // record held by an earlier test would still be there. It is emptied both before and after
    // each test.
    void SetUp() override {
        recordClipboard().clear();
        PtuRecordsFixture::SetUp();
    }
    void TearDown() override { recordClipboard().clear(); }

    // The message a refusal raised; empty when there was none.
    static QString refusal(const std::function<void()>& action) {
        // Only a ZuveraException counts as a refusal. Anything else passes through and fails the
        // test.
        try {
            action();
        } catch (const ZuveraException& error) {
            return error.message();
        }
        return {};
    }
};

TEST_F(RecordClipboardTest, APastedCopyIsANewRecordOfTheUser) {
    // A record changed once, so that its audit state is "M".
    records().Edit();
    // Posting without changing a field is enough to move the audit state to "M", as the next line
    // confirms. The paste must then show "A", which proves that the state was not copied along.
    records().Post();
    ASSERT_EQ(records().FieldByName(u"ACT_ESTA"_s).AsString(), u"M"_s);
    const QHash<QString, Variant> copied = currentValues();
    const int count = records().RecordCount();
    recordClipboard().copy(records());
    EXPECT_TRUE(recordClipboard().holdsRecord());

    // serverNow() also stores its result in lastServerTime, so the ACT_HORA check below compares
    // with the very value handed to the paste.
    recordClipboard().paste(records(), u"PRUEBA"_s, serverNow());
    EXPECT_EQ(records().State(), DataSetState::Insert);
    const QHash<QString, Variant> pasted = currentValues();
    EXPECT_EQ(pasted[u"ACT_USUA"_s], Variant(u"PRUEBA"_s));
    EXPECT_EQ(pasted[u"ACT_HORA"_s], lastServerTime);
    EXPECT_EQ(pasted[u"ACT_ESTA"_s], Variant(u"A"_s));
    for (auto field = copied.begin(); field != copied.end(); ++field)
        if (!stamps.contains(field.key())) {
            EXPECT_EQ(pasted[field.key()], field.value()) << qPrintable(field.key());
        }

    // Another contract, so that the rules take it; the server keeps what was pasted.
    records().FieldByName(u"NRO_CONT"_s).setAsString(u"PEGADO-1"_s);
    // Until the contract was changed, the pasted row had the same key values as its original. Only
    // this post sends it to the server.
    records().Post();
    EXPECT_EQ(records().RecordCount(), count + 1);
    const QHash<QString, Variant> stored =
        serverRecord(copied[u"COD_EMPL"_s], u"PEGADO-1"_s, 2024, u"N"_s, 1);
    ASSERT_FALSE(stored.isEmpty());
    // NRO_CONT is left out as well because the test changed it after the paste.
    for (auto field = stored.begin(); field != stored.end(); ++field)
        if (!stamps.contains(field.key()) && field.key() != u"NRO_CONT"_s) {
            EXPECT_EQ(field.value(), copied[field.key()]) << qPrintable(field.key());
        }
    EXPECT_EQ(stored[u"ACT_USUA"_s].toString().trimmed(), u"PRUEBA"_s);
    EXPECT_EQ(stored[u"ACT_ESTA"_s].toString(), u"A"_s);
    // The time has been through the database and back, so a difference of up to one millisecond is
    // accepted instead of exact equality.
    EXPECT_LE(test::millisecondsBetween(stored[u"ACT_HORA"_s], lastServerTime), 1.0);
    // The original is still there as it was.
    EXPECT_FALSE(
        serverRecord(copied[u"COD_EMPL"_s], copied[u"NRO_CONT"_s].toString(), 2024, u"N"_s, 1)
            .isEmpty());
}

TEST_F(RecordClipboardTest, NothingLeavesARecordWithChangesPending) {
    const QList<QList<Variant>> before = serverRecords();
    // Each pass opens its own kind of pending change and cancels it at the end, so the insert pass
    // starts from a browsing dataset again.
    for (const bool inserting : {false, true}) {
        SCOPED_TRACE(inserting ? "inserting" : "editing");
        inserting ? records().Insert() : records().Edit();
        EXPECT_EQ(refusal([this] { recordClipboard().copy(records()); }), pendingMessage);
        EXPECT_EQ(refusal([this] { recordClipboard().cut(records()); }), pendingMessage);
        // A refused copy or cut must not fill the clipboard either; the paste after the loop
        // relies on it being empty.
        EXPECT_FALSE(recordClipboard().holdsRecord());
        records().Cancel();
    }
    // Nothing copied: a paste inserts nothing.
    recordClipboard().paste(records(), u"ADMIN"_s, serverNow());
    EXPECT_EQ(records().State(), DataSetState::Browse);
    EXPECT_EQ(serverRecords(), before);
}

TEST_F(RecordClipboardTest, CutEmptiesTheRecordAndPasteTakesOverAnEdit) {
    const QHash<QString, Variant> original = currentValues();
    // With an empty DIA_LABO the later check that the paste left it null would prove nothing.
    ASSERT_FALSE(original[u"DIA_LABO"_s].isEmptyOrNull());
    recordClipboard().cut(records());
    EXPECT_TRUE(recordClipboard().holdsRecord());
    EXPECT_EQ(records().State(), DataSetState::Edit);
    for (const Field& field : records().Fields())
        if (!field.isCalculated()) {
            EXPECT_TRUE(field.IsNull()) << qPrintable(field.FieldName());
        }
    // The cut only empties the fields inside an open edit, so cancelling brings the values back,
    // while the clipboard keeps the record for the paste below.
    records().Cancel();
    EXPECT_EQ(currentValues(), original);

    // A paste drops the edit in progress; a field that refuses its value keeps the new
    // record's own.
    records().Edit();
    // A marker value: if the paste kept any of this edit, SAL_ANUA would not come back as the
    // original amount.
    records().FieldByName(u"SAL_ANUA"_s).setAsFloat(1.0);
    records().FieldByName(u"DIA_LABO"_s).setReadOnly(true);
    const int count = records().RecordCount();
    recordClipboard().paste(records(), u"ADMIN"_s, serverNow());
    records().FieldByName(u"DIA_LABO"_s).setReadOnly(false);
    EXPECT_EQ(records().State(), DataSetState::Insert);
    EXPECT_EQ(records().FieldByName(u"SAL_ANUA"_s).Value(), original[u"SAL_ANUA"_s]);
    EXPECT_TRUE(records().FieldByName(u"DIA_LABO"_s).IsNull());
    EXPECT_EQ(records().FieldByName(u"COD_EMPL"_s).Value(), original[u"COD_EMPL"_s]);
    records().Cancel();
    // Cancelling the pasted row returns to the count taken during the edit, and a ChangeCount of 0
    // shows that neither the dropped edit nor the insert left a pending change.
    EXPECT_EQ(records().RecordCount(), count);
    EXPECT_EQ(currentValues(), original);
    EXPECT_EQ(records().ChangeCount(), 0);
}

} // namespace
} // namespace cnm
