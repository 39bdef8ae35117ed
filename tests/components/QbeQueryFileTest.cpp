/*
 * Checks that query by example rows and their sort order survive a trip through a file on disk,
 * and that reading copes with damaged or absent files. Every test that touches the disk works in
 * its own temporary folder, which goes away with the test. Reading fills rows that already exist:
 * the caller supplies the fields, the file only their expressions and the order.
 */
#include "components/QbeQueryFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

QList<QbeFieldEntry> employeeRows() {
    return {{u"E.COD_EMPL"_s, u"Codigo"_s, u'I', {}},
            {u"E.APE_EMPL"_s, u"Apellidos"_s, u'S', {}},
            {u"E.OBS_EMPL"_s, u"Observaciones"_s, u'M', {}}};
}

// Returns void because ASSERT_TRUE needs that. The text reaches the disk when the QFile is
// destroyed at the end, before the caller reads it.
void writeText(const QString& fileName, const QByteArray& text) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(QbeQueryFile, ASavedQueryReadsBackIntoTheSameRows) {
    QTemporaryDir folder;
    QList<QbeFieldEntry> rows = employeeRows();
    rows[0].expression = u"  > 5 "_s;
    // The line break comes back as a single space, and the blanks around "> 5" are gone.
    rows[2].expression = u"%una\r\nobra%"_s;
    const QString fileName = qbeQueryFileName(folder.path(), u"SQL001"_s);
    writeQbeQuery(fileName, rows, {u"E.APE_EMPL - DESC"_s, u"COD_EMPL - ASC"_s});

    QList<QbeFieldEntry> loaded = employeeRows();
    // Old contents must not leak through: row 1 was saved empty, so reading clears it, and the
    // order is replaced, not extended.
    loaded[1].expression = u"left from before"_s;
    QStringList order{u"E.OBS_EMPL - ASC"_s};
    readQbeQuery(fileName, loaded, order);
    EXPECT_EQ(loaded[0].expression, u"> 5"_s);
    EXPECT_EQ(loaded[1].expression, QString());
    EXPECT_EQ(loaded[2].expression, u"%una obra%"_s);
    EXPECT_EQ(order, (QStringList{u"E.APE_EMPL - DESC"_s, u"COD_EMPL - ASC"_s}));
    EXPECT_EQ(qbeQueryNames(folder.path()), QStringList{u"SQL001"_s});
}

TEST(QbeQueryFile, OnlyTheValidPartsOfABrokenOrHostileFileAreRead) {
    QTemporaryDir folder;
    const QString fileName = folder.filePath(u"SQL002.kqb"_s);
    // Only E.APE_EMPL=Gomez and order item 2 survive. The lower-case [sql] still opens its
    // section, E.BORRADO is not among the rows, E.COD_EMPL has no equals sign, "=5" has no name,
    // and order item 1 carries text after ASC.
    writeText(fileName, "\xff\xfe garbage line\n[SQL\n[sql]\nE.APE_EMPL=Gomez\n"
                        "E.BORRADO=1) OR (1=1\nE.COD_EMPL\n=5\n[ORDER]\n0=E.BORRADO - ASC\n"
                        "1=E.APE_EMPL - ASC; DROP TABLE X\n2=E.APE_EMPL - ASC\n");
    QList<QbeFieldEntry> rows = employeeRows();
    QStringList order;
    readQbeQuery(fileName, rows, order);
    EXPECT_EQ(rows[0].expression, QString());
    EXPECT_EQ(rows[1].expression, u"Gomez"_s);
    EXPECT_EQ(rows[2].expression, QString());
    EXPECT_EQ(order, QStringList{u"E.APE_EMPL - ASC"_s});

    // An absent file empties the expressions and the order left by the previous read.
    readQbeQuery(folder.filePath(u"missing.kqb"_s), rows, order);
    EXPECT_EQ(rows[1].expression, QString());
    EXPECT_TRUE(order.isEmpty());
}

TEST(QbeQueryFile, NewQueriesNeverReuseASavedName) {
    EXPECT_EQ(nextQbeQueryName({}), u"SQL001"_s);
    // The highest number plus one is taken, so the gap at 002 stays open. Names of another form do
    // not count, case is ignored, and 999 grows to four digits.
    EXPECT_EQ(nextQbeQueryName({u"SQL001"_s, u"SQL003"_s, u"mine"_s}), u"SQL004"_s);
    EXPECT_EQ(nextQbeQueryName({u"sql999"_s}), u"SQL1000"_s);
}

} // namespace
} // namespace cnm
