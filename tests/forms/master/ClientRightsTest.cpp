// The user rights string and what it changes in the master form.
#include "forms/master/ClientRights.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

// The string is a company number, a type letter and up to nine flags. "1DNNNNNNNSS" gives company
// 1 and type D, whose first five flags are granted whatever the string says, while the last four
// are read from it. Type A ignores its flags and gets 4 and 5 alone. A prefix that is no number,
// such as "X1", gives company 0.
TEST(ClientRightsTest, TheLetterRules) {
    struct Case {
        QString rights;
        int company;
        QChar type;
        QString flags;
        bool auditor;
        bool applied;
        QString allowed; // the flags 1..9 the form lets through, "S"/"N"
    };
    // Flags holds what was parsed, with missing places filled with "N"; allowed holds what
    // results. They differ when flag 4 is missing, which also takes away 1 and 5, and when the
    // rights are not applied, which lets all nine through.
    const Case cases[] = {
        {u"12CSSSSSSSSS"_s, 12, u'C', u"SSSSSSSSS"_s, false, true, u"SSSSSSSSS"_s},
        // Without the query flag neither edit (1) nor print (5).
        {u"12CSNSNSNSNS"_s, 12, u'C', u"SNSNSNSNS"_s, false, true, u"NNSNNNSNS"_s},
        {u"12CSSSNSSSSS"_s, 12, u'C', u"SSSNSSSSS"_s, false, true, u"NSSNNSSSS"_s},
        {u"12ASSSSSSSSS"_s, 12, u'A', u"NNNSSNNNN"_s, true, true, u"NNNSSNNNN"_s},
        {u"3ANNNNNNNNN"_s, 3, u'A', u"NNNSSNNNN"_s, true, true, u"NNNSSNNNN"_s},
        {u"1DNNNNNNNSS"_s, 1, u'D', u"SSSSSNNSS"_s, false, true, u"SSSSSNNSS"_s},
        // D and A apply whatever they lack; a C short of nine flags is not applied.
        {u"1D"_s, 1, u'D', u"SSSSSNNNN"_s, false, true, u"SSSSSNNNN"_s},
        {u"5CSSS"_s, 5, u'C', u"SSSNNNNNN"_s, false, false, u"SSSSSSSSS"_s},
        {u"12C"_s, 12, u'C', u"NNNNNNNNN"_s, false, false, u"SSSSSSSSS"_s},
        // Only "S" grants; what follows the nine flags is not read.
        {u"12CSsS SxSSSN"_s, 12, u'C', u"SNSNSNSSS"_s, false, true, u"NNSNNNSSS"_s},
        {u"CSSSSSSSSS"_s, 0, u'C', u"SSSSSSSSS"_s, false, true, u"SSSSSSSSS"_s},
        {u"X1CSSSSSSSSS"_s, 0, u'C', u"SSSSSSSSS"_s, false, true, u"SSSSSSSSS"_s},
        // The first of the letters is the type.
        {u"7DCNNNNNNNN"_s, 7, u'D', u"SSSSSNNNN"_s, false, true, u"SSSSSNNNN"_s},
    };
    for (const Case& c : cases) {
        // Names the rights string in each failure of this pass.
        SCOPED_TRACE(c.rights.toStdString());
        const ClientRights rights = ClientRights::parse(c.rights);
        EXPECT_EQ(rights.company, c.company);
        EXPECT_EQ(rights.type, c.type);
        EXPECT_EQ(rights.flags, c.flags);
        EXPECT_EQ(rights.auditor, c.auditor);
        EXPECT_EQ(rights.applied, c.applied);
        QString allowed;
        for (int flag = 1; flag <= ClientRights::flagCount; ++flag)
            allowed += rights.allows(flag) ? u'S' : u'N';
        EXPECT_EQ(allowed, c.allowed);
        // Flags are numbered from 1 to 9. Numbers outside that range are refused even when the
        // rights are not applied.
        EXPECT_FALSE(rights.allows(0));
        EXPECT_FALSE(rights.allows(10));
    }
}

TEST(ClientRightsTest, AStringWithoutATypeIsRefused) {
    // The type letters are upper case, so "12c" and "12d" have no type, just like an empty string
    // or a bare number.
    for (const QString& rights : {u"XYZ"_s, QString(), u"12"_s, u"12cSSSSSSSSS"_s, u"12dSSSSS"_s}) {
        SCOPED_TRACE(rights.toStdString());
        try {
            ClientRights::parse(rights);
            FAIL() << "accepted";
        } catch (const Exception& error) {
            EXPECT_EQ(error.message(), u"Tipo de Usuario Invalido"_s);
        }
    }
}

// Turns parsed rights into settings of the form. Flags 1 to 3 grant edit, insert and delete, 4
// querying, 5 printing, and 6 to 9 the four logs in the order of the logs string.
TEST(ClientRightsTest, Effects) {
    constexpr NavigateButtons moving =
        NavigateButton::First | NavigateButton::Prior | NavigateButton::Next | NavigateButton::Last;
    // These buttons are hidden only when edit, insert and delete are all refused; one of the three
    // is enough to keep them.
    constexpr NavigateButtons changing = NavigateButton::Post | NavigateButton::Cancel |
                                         NavigateButton::ApplyUpdates |
                                         NavigateButton::CancelUpdates;
    constexpr NavigateButtons editing =
        NavigateButton::Edit | NavigateButton::Insert | NavigateButton::Delete;
    struct Case {
        QString rights;
        NavigateButtons hidden;
        // autoEdit follows the edit right alone, whereas readOnly needs all three changing rights
        // to be refused. With insert left but no edit, both are false.
        bool autoEdit, readOnly, queryByExample, printing;
        QString logs; // update record, update general, delete record, delete general
        // A group is enabled when either of its two logs is: "SNNS" enables both groups, "NNSN"
        // just the delete group. The record panel is disabled when nothing may change.
        bool groupUpdate, groupDelete, recordPanel;
    };
    // In "12CSNNNSSSSS" edit is the one changing right granted, and the missing flag 4 removes it.
    // The form becomes read-only, and the moving, editing and changing buttons are all hidden.
    const Case cases[] = {
        {u"12CSSSSSSSSS"_s, {}, true, false, true, true, u"SSSS"_s, true, true, true},
        {u"12CNNNSSSSSS"_s, editing | changing, false, true, true, true, u"SSSS"_s, true, true,
         false},
        {u"12CSNNSSSSSS"_s, NavigateButton::Insert | NavigateButton::Delete, true, false, true,
         true, u"SSSS"_s, true, true, true},
        // Without querying: no moving, no editing, no printing; inserting stays.
        {u"12CSSSNSSSSS"_s, moving | NavigateButton::Edit, false, false, false, false, u"SSSS"_s,
         true, true, true},
        // Only edit granted, and taken away by the missing query flag: nothing may change.
        {u"12CSNNNSSSSS"_s, moving | editing | changing, false, true, false, false, u"SSSS"_s, true,
         true, false},
        {u"12ASSSSSSSSS"_s, editing | changing, false, true, true, true, u"NNNN"_s, false, false,
         false},
        {u"1DNNNNNNNSS"_s, {}, true, false, true, true, u"NNSS"_s, false, true, true},
        {u"1CSSSSSSNNS"_s, {}, true, false, true, true, u"SNNS"_s, true, true, true},
        {u"1CSSSSSNNSN"_s, {}, true, false, true, true, u"NNSN"_s, false, true, true},
        // Not applied: the form as designed.
        {u"5CSSS"_s, {}, true, false, true, true, u"SSSS"_s, true, true, true},
        {u"5CNNNN"_s, {}, true, false, true, true, u"SSSS"_s, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        const RightsEffects effects = effectsOf(ClientRights::parse(c.rights));
        EXPECT_EQ(effects.hiddenButtons, c.hidden);
        EXPECT_EQ(effects.autoEdit, c.autoEdit);
        EXPECT_EQ(effects.readOnly, c.readOnly);
        EXPECT_EQ(effects.queryByExample, c.queryByExample);
        EXPECT_EQ(effects.printing, c.printing);
        // Starting from a QString makes each + append a character; two bare characters would be
        // added as numbers.
        const QString logs = QString(effects.updateRecordLog ? u'S' : u'N') +
                             (effects.updateGeneralLog ? u'S' : u'N') +
                             (effects.deleteRecordLog ? u'S' : u'N') +
                             (effects.deleteGeneralLog ? u'S' : u'N');
        EXPECT_EQ(logs, c.logs);
        EXPECT_EQ(effects.groupUpdate, c.groupUpdate);
        EXPECT_EQ(effects.groupDelete, c.groupDelete);
        EXPECT_EQ(effects.recordPanelEnabled, c.recordPanel);
    }
}

} // namespace
} // namespace cnm
