/*
 * Checks how a dataset's fields, the analysed shape of a SELECT and a set of options turn into the
 * rows a query by example offers. The fixture fills one dataset, and each test hands its fields to
 * qbeFieldEntries together with the result of analyseQbeStatement. The first test compares
 * references and type letters. The second passes earlier rows in as well and looks at which typed
 * expressions survive.
 */
#include "components/QbeFieldList.h"

#include "platform/DataSet.h"
#include "platform/Field.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// The employee fields as a form's dataset holds them: a hidden one, a calculated one, an
// image, the company and the change stamp.
class QbeFieldListTest : public ::testing::Test {
protected:
    // The order of the fields matters: the tests expect the rows in this order, and select items
    // are paired with fields by position.
    QbeFieldListTest() {
        employees.addField(u"COD_EMPR"_s, FieldType::Smallint);
        employees.addField(u"COD_EMPL"_s, FieldType::Float).setDisplayLabel(u"Codigo"_s);
        employees.addField(u"APE_EMPL"_s, FieldType::String, 40);
        employees.addField(u"FEC_NACI"_s, FieldType::DateTime);
        employees.addField(u"OBS_EMPL"_s, FieldType::Memo);
        employees.addField(u"FOT_EMPL"_s, FieldType::Blob);
        employees.addField(u"CAS_CONT"_s, FieldType::String, 10).setVisible(false);
        employees.addField(u"NOM_COMP"_s, FieldType::String, 80, FieldKind::Calculated);
        employees.addField(u"ADJ_GUID"_s, FieldType::String, 38);
        employees.addField(u"ACT_USUA"_s, FieldType::String, 20);
    }

    // Joins reference and type letter, so one list comparison covers the rows, their order and
    // their types: APE_EMPL of type S becomes "APE_EMPL:S".
    QStringList referencesOf(const QList<QbeFieldEntry>& entries) {
        QStringList references;
        for (const QbeFieldEntry& entry : entries)
            references.append(entry.reference + u':' + entry.type);
        return references;
    }

    DataSet employees;
};

TEST_F(QbeFieldListTest, OffersTheQueryableFieldsWithTheirReferences) {
    // With default options the company, ADJ_GUID and ACT_USUA stay out, as do the image, the
    // hidden and the calculated field. The second case excludes OBS_EMPL by a lower-case name, and
    // its two flags let COD_EMPR and ACT_USUA in. In the third, the third select item NOMBRE
    // becomes the reference of the third field, APE_EMPL; fields beyond the select list fall back
    // to the alias and their own name.
    const struct {
        const char* statement;
        QbeFieldListOptions options;
        QStringList references;
    } cases[] = {
        {"SELECT * FROM BI_EMPLE",
         {},
         {u"COD_EMPL:I"_s, u"APE_EMPL:S"_s, u"FEC_NACI:D"_s, u"OBS_EMPL:M"_s}},
        {"SELECT * FROM BI_EMPLE E",
         {{u"obs_empl"_s}, true, true},
         {u"E.COD_EMPR:I"_s, u"E.COD_EMPL:I"_s, u"E.APE_EMPL:S"_s, u"E.FEC_NACI:D"_s,
          u"E.ACT_USUA:S"_s}},
        {"SELECT E.COD_EMPR, E.COD_EMPL, E.APE_EMPL NOMBRE FROM BI_EMPLE E, NM_CONTR C",
         {},
         {u"E.COD_EMPL:I"_s, u"NOMBRE:S"_s, u"E.FEC_NACI:D"_s, u"E.OBS_EMPL:M"_s}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.statement);
        const auto shape = analyseQbeStatement(QString::fromLatin1(test.statement));
        EXPECT_EQ(referencesOf(qbeFieldEntries(employees.Fields(), shape, test.options)),
                  test.references);
    }
}

TEST_F(QbeFieldListTest, KeepsWhatWasTypedForTheSameField) {
    const auto shape = analyseQbeStatement(u"SELECT * FROM BI_EMPLE E"_s);
    // Earlier rows are matched by field name without the prefix, so X.COD_EMPL still reaches
    // E.COD_EMPL. GONE_FLD has no field and adds no row.
    const auto entries = qbeFieldEntries(employees.Fields(), shape, {},
                                         {{u"APE_EMPL"_s, {}, u'S', u"Gomez"_s},
                                          {u"X.COD_EMPL"_s, {}, u'I', u"> 5"_s},
                                          {u"GONE_FLD"_s, {}, u'I', u"1"_s}});
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].label, u"Codigo"_s);
    EXPECT_EQ(entries[0].expression, u"> 5"_s);
    EXPECT_EQ(entries[1].label, u"APE_EMPL"_s);
    EXPECT_EQ(entries[1].expression, u"Gomez"_s);
    EXPECT_EQ(entries[2].expression, QString());
}

} // namespace
} // namespace cnm
