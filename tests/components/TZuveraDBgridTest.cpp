// The suite's grid over the demo PTU records of the real in-process server, driven with the
// keyboard and the mouse: what it shows and in which colours, how the current record follows,
// what typing does to the fields, the linked titles and a dataset that goes while shown.
#include "components/TZuveraDBgrid.h"

#include "components/GridTitleHeader.h"
#include "components/ParameterScrambling.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "tests/components/RelatedProgramFixtures.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

// Drives the grid through a chain of real parts: an SClientDataSet opened on the server feeds a
// DataSource, the grid's table model reads the fields from it, and keys and clicks travel back to
// the current record. The GridOverPtuRecords fixture opens the records and shows a focused grid,
// with helpers that find cells by field name, sample painted pixels and reach the titles or the
// open editor. Moves made on the dataset must show in the grid as well. The last test owns its
// dataset, so that it can close and free it under the grid.
const QString companyRecords = QStringLiteral(
    "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY ANO_PROC, TIP_LIQU, SEC_LIQU, COD_EMPL");

// The columns of the PTU form's grid, and a hidden field among them.
const QStringList ptuColumns{"ANO_PROC", "COD_EMPL", "DtfNomEmpleado", "DtfApeEmpleado", "NRO_CONT",
                             "SAL_ANUA", "DIA_LABO", "DIA_NOLA",       "FAC_DIAS",       "PTU_DIAS",
                             "FAC_SALA", "PTU_SALA", "CAS_CONT",       "DtfTotalPtu",    "FEC_PAGO",
                             "TIP_LIQU", "SEC_LIQU", "EST_LIQU"};

class GridOverPtuRecords : public testing::Test {
protected:
    void SetUp() override {
        setSessionCompany(1);
        records().setCommandText(companyRecords);
        records().Open();
        source.setDataSet(&records());
        // CAS_CONT is listed although it is hidden, so these 18 names must give 17 columns.
        grid.tableModel().setColumnFields(ptuColumns);
        grid.setDataSource(&source);
        grid.resize(1000, 420);
        grid.show();
        grid.activateWindow();
        // The helper type sends its keys to the application's focus widget, which exists only once
        // the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }

    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    Field& field(const char* name) { return records().FieldByName(QString::fromLatin1(name)); }
    // Hidden fields take no section: DtfTotalPtu is the 14th name in ptuColumns but the 13th
    // title. Looking a column up by field name spares the tests that shift.
    int column(const char* name) const {
        return grid.tableModel().columnOf(QString::fromLatin1(name));
    }
    QModelIndex cell(int row, const char* name) {
        return grid.tableModel().index(row, column(name));
    }
    // The colour the cell is painted with, away from its text and the lines.
    QColor brushOf(int row, const char* name) {
        // The picture covers the whole grid with its frame and titles, so the cell's corner, known
        // in viewport coordinates, has to be mapped to the grid before a pixel is read.
        const QImage picture = grid.grab().toImage();
        const QPoint corner =
            grid.viewport()->mapTo(&grid, grid.visualRect(cell(row, name)).topLeft());
        return picture.pixelColor(corner + QPoint(3, 3));
    }
    QPoint titleCentre(const char* name) const {
        const QHeaderView& titles = grid.titleHeader();
        const int section = column(name);
        // The position already allows for sideways scrolling and is relative to the viewport that
        // gets the mouse events. A title at 200 that is 100 wide gives 250.
        return {titles.sectionViewportPosition(section) + titles.sectionSize(section) / 2,
                titles.height() / 2};
    }
    void rightPressTitle(const char* name, Qt::KeyboardModifiers modifiers = {}) {
        // The events go to the header's viewport, where a Qt view takes its mouse input. The
        // release follows so that no button stays down for the next step.
        QTest::mousePress(grid.titleHeader().viewport(), Qt::RightButton, modifiers,
                          titleCentre(name));
        QTest::mouseRelease(grid.titleHeader().viewport(), Qt::RightButton, modifiers,
                            titleCentre(name));
    }
    // The open editor; a closed one waits for its deletion hidden.
    QLineEdit* editor() {
        for (QLineEdit* open : grid.viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                return open;
        return nullptr;
    }
    // As the keyboard types: into whatever has the focus, the editor once it opened.
    void type(const QString& text) {
        // The focus is looked up again for each character: the first one reaches the grid and
        // opens the editor, which then receives the rest.
        for (QChar character : text)
            QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
    }
    // The editor hands its text over once the key is handled.
    void pressInEditor(Qt::Key key) {
        // Needs an open editor, since editor() gives null when there is none. The tests assert
        // that before their first call.
        QTest::keyClick(editor(), key);
        QApplication::processEvents();
    }

    test::EmbeddedSession session;
    test::BoundDataModule bound{session};
    DataSource source;
    // Declared after source and bound, so it is destroyed before the data it shows.
    TZuveraDBgrid grid;
    test::RecordingDialogs messages;
};

TEST_F(GridOverPtuRecords, ShowsTheVisibleFieldsWithTheirLabelsAndFormats) {
    DataSetTableModel& model = grid.tableModel();
    QStringList titles;
    for (int section = 0; section < model.columnCount(); ++section)
        titles << model.headerData(section, Qt::Horizontal).toString();
    EXPECT_EQ(titles,
              (QStringList{"Año del Proceso", "Identificación", "Nombres", "Apellidos",
                           "Nro. Contrato", "Salario Anual", "Dias Laborados", "Dias no Laborados",
                           "Factor Dias", "PTU Por Dias", "Factor Salarios", "PTU Por Salarios",
                           "Total PTU", "Fecha de Pago", "Tipo Liquidación",
                           "Secuencial Liquidación", "Estado Liquidación"}))
        << "CAS_CONT is hidden";
    EXPECT_EQ(model.rowCount(), records().RecordCount());

    const Variant salary = records().rowValue(3, field("SAL_ANUA").Index());
    // The expected text is made from the raw value with the same format, so the test does not
    // depend on the demo amounts. With a comma for thousands and a point for decimals, 1234.5
    // would read 1,234.50.
    EXPECT_EQ(model.data(cell(3, "SAL_ANUA")).toString(),
              FormatFloat(QStringLiteral("#,##.00"), salary.toDouble()));
    EXPECT_FALSE(model.data(cell(3, "DtfNomEmpleado")).toString().isEmpty()) << "display field";
    // The role gives horizontal and vertical flags in one number. The mask leaves the horizontal
    // part, so right and vertically centred, 0x82, becomes 0x02, which is AlignRight.
    auto alignment = [&](const char* name) {
        return Qt::Alignment(model.data(cell(3, name), Qt::TextAlignmentRole).toInt()) &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment("SAL_ANUA"), Qt::AlignRight);
    EXPECT_EQ(alignment("DIA_LABO"), Qt::AlignRight);
    // The contract number is a text field in spite of its title, so it is aligned like the names.
    EXPECT_EQ(alignment("NRO_CONT"), Qt::AlignLeft);
    EXPECT_EQ(alignment("DtfNomEmpleado"), Qt::AlignLeft);
    EXPECT_GE(grid.columnWidth(column("DtfNomEmpleado")), grid.columnWidth(column("TIP_LIQU")));
}

TEST_F(GridOverPtuRecords, PaintsRowsAlternatelyAndTheCurrentRecordInTheFocusColour) {
    // The expected colours are read from the palettes in use, not fixed, so the test holds under
    // another desktop theme.
    const QColor tooltip = QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
    const QColor highlight = grid.palette().color(QPalette::Highlight);
    EXPECT_EQ(grid.ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(grid.ColorFilaB(), tooltip);
    EXPECT_EQ(grid.ColorFoco(), highlight);

    // A column of light grey keeps it in every row; one of another colour does not.
    grid.setColumnColor(QStringLiteral("NRO_CONT"), QColor(0xE9, 0xE9, 0xE9));
    // The name is in lower case and must still find DIA_LABO, whose grey is expected in the
    // current row below.
    grid.setColumnColor(QStringLiteral("dia_labo"), QColor(0x80, 0x80, 0x80));
    grid.setColumnColor(QStringLiteral("SAL_ANUA"), QColor(Qt::red));
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    // Records count from 1 and rows from 0, so two steps down from the first record give record 3
    // in row 2.
    ASSERT_EQ(records().RecNo(), 3);
    // The order of precedence: a grey column keeps its colour even in the current record, then
    // comes the focus colour, then the alternating one. The red of SAL_ANUA yields to both; its
    // row 3 is record 4, an even one, and so has the tooltip colour.
    const struct {
        int row;
        const char* field;
        QColor brush;
    } cells[] = {
        {0, "COD_EMPL", Qt::white}, // record 1
        {1, "COD_EMPL", tooltip},   // record 2
        {2, "COD_EMPL", highlight}, // the current record
        {3, "SAL_ANUA", tooltip},   // its own red gives way
        {2, "SAL_ANUA", highlight},
        {0, "NRO_CONT", QColor(0xE9, 0xE9, 0xE9)},
        {1, "NRO_CONT", QColor(0xE9, 0xE9, 0xE9)},
        {2, "NRO_CONT", QColor(0xE9, 0xE9, 0xE9)},
        {2, "DIA_LABO", QColor(0x80, 0x80, 0x80)},
    };
    for (const auto& test : cells) {
        SCOPED_TRACE(std::to_string(test.row) + " " + test.field);
        // Comparing names reduces both colours to #rrggbb. QColor's own comparison would also look
        // at how each colour is stored.
        EXPECT_EQ(brushOf(test.row, test.field).name(), test.brush.name());
    }
    // The current record's text reads on its brush.
    EXPECT_EQ(grid.cellColorsAt(cell(2, "COD_EMPL")).text,
              grid.palette().color(QPalette::HighlightedText));
    // The grey cell does not take the focus brush, so its text must not take the highlighted text
    // colour either.
    EXPECT_EQ(grid.cellColorsAt(cell(2, "NRO_CONT")).text,
              grid.palette().color(QPalette::WindowText));
    // An invalid colour means that the grid sets no text colour of its own for an ordinary row.
    EXPECT_FALSE(grid.cellColorsAt(cell(1, "COD_EMPL")).text.isValid());
    test::saveScreenshot(grid, QStringLiteral("zuvera_dbgrid_ptu_records"));

    // The focus follows the dataset too.
    records().First();
    // The row just left has to be repainted too: record 3 is an odd one and goes back to white.
    EXPECT_EQ(brushOf(2, "COD_EMPL").name(), QColor(Qt::white).name());
    EXPECT_EQ(brushOf(0, "COD_EMPL").name(), highlight.name());
}

TEST_F(GridOverPtuRecords, EstablecerColoresSetsAndResetsTheColours) {
    const QColor tooltip = grid.ColorFilaB();
    const QColor highlight = grid.ColorFoco();
    // A colour given as a number has red in its lowest byte and blue in its third, so 0x0000FF is
    // red and 0xFF0000 is blue. A text such as #00ff00 is read the usual way round, as red, green,
    // blue.
    grid.EstablecerColores(false, u'A', Variant(0x0000FF)); // the suite's red
    grid.EstablecerColores(false, u'B', Variant(QStringLiteral("#00ff00")));
    grid.EstablecerColores(false, u'F', Variant(0xFF0000)); // the suite's blue
    EXPECT_EQ(grid.ColorFilaA(), QColor(Qt::red));
    EXPECT_EQ(grid.ColorFilaB(), QColor(Qt::green));
    EXPECT_EQ(grid.ColorFoco(), QColor(Qt::blue));
    // Row 2 is record 3, which takes the colour of odd rows; the current record is still the
    // first.
    EXPECT_EQ(brushOf(2, "COD_EMPL").name(), QColor(Qt::red).name()) << "repainted";
    EXPECT_THROW(grid.EstablecerColores(false, u'A', Variant(QStringLiteral("rojizo"))),
                 EConvertError);
    // A colour that cannot be converted leaves the earlier one in force.
    EXPECT_EQ(grid.ColorFilaA(), QColor(Qt::red));

    // "G" with the default: both rows in the tooltip colour, the focus kept.
    grid.EstablecerColores(true, u'G', Variant());
    EXPECT_EQ(grid.ColorFilaA(), tooltip);
    EXPECT_EQ(grid.ColorFilaB(), tooltip);
    EXPECT_EQ(grid.ColorFoco(), QColor(Qt::blue));
    EXPECT_EQ(brushOf(2, "COD_EMPL").name(), tooltip.name());

    // Without it the three defaults return.
    grid.EstablecerColores(false, u'G', Variant());
    EXPECT_EQ(grid.ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(grid.ColorFilaB(), tooltip);
    EXPECT_EQ(grid.ColorFoco(), highlight);
}

TEST_F(GridOverPtuRecords, TheKeyboardMovesTheCurrentRecordAndTheGridFollowsTheDataSet) {
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(records().RecNo(), 2);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    const int paged = records().RecNo();
    // How far a page reaches depends on the height of the rows, so the landing record is
    // remembered instead of fixed. If a page were 12 records, the steps would run from 2 to 14, up
    // to 13 and back to 1.
    EXPECT_GT(paged, 10);
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(records().RecNo(), paged - 1);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_EQ(records().RecNo(), 1);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(records().RecNo(), records().RecordCount());

    records().setRecNo(40);
    // Here the move starts at the dataset, and the grid must follow it: record 40 is row 39.
    EXPECT_EQ(grid.currentIndex().row(), 39);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())))
        << "scrolled into view";
    records().First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(GridOverPtuRecords, TypingEditsTheFieldAsAutoEditAllows) {
    const Variant before = field("DIA_NOLA").Value();
    grid.setCurrentIndex(cell(0, "DIA_NOLA"));
    type(QStringLiteral("17"));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(records().State(), DataSetState::Edit) << "editing began with the typing";
    pressInEditor(Qt::Key_Return);
    EXPECT_EQ(field("DIA_NOLA").AsInteger(), 17);
    EXPECT_EQ(grid.tableModel().data(cell(0, "DIA_NOLA")).toString(), QStringLiteral("17"));
    // Return handed 17 to the field but did not post the record, so Escape, now pressed on the
    // grid itself, can still bring the old value back.
    QTest::keyClick(&grid, Qt::Key_Escape);
    EXPECT_EQ(records().State(), DataSetState::Browse) << "Escape cancels the record's edit";
    EXPECT_EQ(field("DIA_NOLA").Value(), before);

    // Calculated fields and, without AutoEdit, every field stay as they are.
    grid.setCurrentIndex(cell(0, "DtfNomEmpleado"));
    type(QStringLiteral("x"));
    EXPECT_EQ(editor(), nullptr);
    source.setAutoEdit(false);
    grid.setCurrentIndex(cell(0, "DIA_NOLA"));
    // Typed slower than the keyboard-search interval, a plain view would move to a row whose
    // text begins with the letter.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    type(QStringLiteral("5"));
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(records().State(), DataSetState::Browse);
    EXPECT_EQ(grid.currentIndex().row(), 0) << "no other record was chosen";
    EXPECT_EQ(field("DIA_NOLA").Value(), before);
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(GridOverPtuRecords, ARefusedTextStaysInTheEditorAndTheRecordAsItWas) {
    const Variant before = field("DIA_LABO").Value();
    grid.setCurrentIndex(cell(0, "DIA_LABO"));
    // The editor accepts the letter; whether the text is an integer is decided when it is handed
    // to the field.
    type(QStringLiteral("3x0"));
    ASSERT_NE(editor(), nullptr);
    pressInEditor(Qt::Key_Return);
    EXPECT_EQ(messages.messages(),
              QStringList{
                  QStringLiteral("'3x0' is not a valid integer value for field 'Dias Laborados'")});
    ASSERT_NE(editor(), nullptr) << "kept open";
    EXPECT_TRUE(editor()->isVisible());
    EXPECT_EQ(editor()->text(), QStringLiteral("3x0"));
    EXPECT_EQ(field("DIA_LABO").Value(), before);

    // Moving away keeps the record and the text until it is mended.
    pressInEditor(Qt::Key_Down);
    // Down would normally hand over the text and go to record 2. Since the text is still refused,
    // neither the dataset nor the grid's current row may move, or the text would end up beside
    // another record.
    EXPECT_EQ(records().RecNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(editor()->text(), QStringLiteral("3x0"));
    EXPECT_EQ(QApplication::focusWidget(), editor());
    EXPECT_EQ(messages.messages().size(), 1) << "reported once";
    // Selected first, so that the new digits replace 3x0 instead of being added to it.
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("300"));
    pressInEditor(Qt::Key_Return);
    EXPECT_EQ(field("DIA_LABO").AsInteger(), 300);
    EXPECT_EQ(messages.messages().size(), 1);
    // The 300 was accepted by the field but never posted, so cancelling restores the value read at
    // the start.
    records().Cancel();
    EXPECT_EQ(field("DIA_LABO").Value(), before);
}

TEST_F(GridOverPtuRecords, APostWritesTheTextStillInTheEditorFirst) {
    grid.setCurrentIndex(cell(0, "DIA_LABO"));
    type(QStringLiteral("4y"));
    ASSERT_NE(editor(), nullptr);
    // As a navigator's button does, which takes no focus from the editor.
    EXPECT_THROW(records().Post(), EConvertError);
    EXPECT_EQ(records().State(), DataSetState::Edit);
    EXPECT_EQ(editor()->text(), QStringLiteral("4y"));
    records().Cancel();
}

TEST_F(GridOverPtuRecords, LinkedTitlesShowAsLinksAndARightPressStartsTheirProgram) {
    test::ArgumentRecorder program;
    test::PrivateRuntimeFolder runtime;
    test::OpenedAddresses opened;
    GridTitleHeader& titles = grid.titleHeader();
    grid.CrearVinculos({QStringLiteral("NRO_CONT")}, {}); // not as many paths: nothing
    EXPECT_FALSE(grid.linked());
    // Names and paths are paired by position, and cod_empl must find its column although it is
    // written in lower case.
    grid.CrearVinculos({QStringLiteral("NRO_CONT"), QStringLiteral("cod_empl")},
                       {program.program(), QStringLiteral("http://intranet.example/ZBiEmple")});
    ASSERT_TRUE(grid.linked());

    QTest::mouseMove(titles.viewport(), titleCentre("NRO_CONT"));
    // hoveredLink gives the section under the mouse, or -1 when that title is no link.
    EXPECT_EQ(titles.hoveredLink(), column("NRO_CONT"));
    EXPECT_TRUE(titles.titleFont(column("NRO_CONT")).underline());
    EXPECT_TRUE(titles.titleFont(column("NRO_CONT")).bold());
    EXPECT_FALSE(titles.titleFont(column("SAL_ANUA")).underline());
    // Both titles are bold, so the underline is what tells a link from a plain title.
    EXPECT_TRUE(titles.titleFont(column("SAL_ANUA")).bold());
    test::saveScreenshot(grid, QStringLiteral("zuvera_dbgrid_linked_title"));
    QTest::mouseMove(titles.viewport(), titleCentre("SAL_ANUA"));
    EXPECT_EQ(titles.hoveredLink(), -1) << "not a link";

    // With a modifier, with the left button or on another title: nothing starts.
    rightPressTitle("NRO_CONT", Qt::ControlModifier);
    QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, titleCentre("NRO_CONT"));
    rightPressTitle("SAL_ANUA");
    // A program started by mistake would need a moment to write its record, so the check waits
    // before it looks.
    QTest::qWait(300);
    EXPECT_FALSE(program.started());

    // The current record's value, however it is written, is one literal of one argument.
    QTest::keyClick(&grid, Qt::Key_Down);
    records().Edit();
    // The value is set but not posted, so the link has to read the field as it stands in the edit.
    // Its quote is doubled inside the literal: a'b becomes 'a''b'.
    field("NRO_CONT").setAsString(QStringLiteral("a'b;$(id)"));
    rightPressTitle("NRO_CONT");
    EXPECT_EQ(program.arguments(),
              QStringList{QStringLiteral("AND UPPER(NRO_CONT) = UPPER ('a''b;$(id)')")});
    records().Cancel();

    rightPressTitle("COD_EMPL");
    ASSERT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("http://intranet.example/ZBiEmple"))});
    ASSERT_TRUE(runtime.keptText());
    // The code is cast to a whole number because QString::arg writes a large double with an
    // exponent: 12345678 would become 1.23457e+07.
    EXPECT_EQ(
        unscrambleParameters(*runtime.keptText()),
        QStringLiteral("AND COD_EMPL=%1").arg(static_cast<qint64>(field("COD_EMPL").AsFloat())));
    EXPECT_TRUE(messages.messages().isEmpty());

    // A new call replaces the earlier links, so the same title now leads to a path that does not
    // exist.
    grid.CrearVinculos({QStringLiteral("NRO_CONT")}, {QStringLiteral("/opt/zuvera/ZNmContr")});
    rightPressTitle("NRO_CONT");
    EXPECT_EQ(messages.messages(),
              QStringList{QStringLiteral("The program /opt/zuvera/ZNmContr was not found")});
}

TEST(GridOverAGoneDataSet, EmptiesWhenTheDataSetClosesOrIsFreed) {
    test::EmbeddedSession session;
    test::RecordingDialogs messages;
    // Held by pointer so that it can be destroyed further down while source and grid live on.
    auto records = std::make_unique<SClientDataSet>();
    records->setRemoteServer(&session.connection());
    records->setProviderName(QStringLiteral("DtsPNmRuvel"));
    records->setCommandText(companyRecords);
    records->Open();
    DataSource source;
    source.setDataSet(records.get());
    TZuveraDBgrid grid;
    grid.setDataSource(&source);
    test::ArgumentRecorder program;
    grid.CrearVinculos({QStringLiteral("NRO_CONT")}, {program.program()});
    grid.resize(800, 300);
    grid.show();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    ASSERT_GT(grid.model()->rowCount(), 0);

    records->Close();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    // Forces a paint while there are no rows or columns; the key press after it tests moving in
    // the same state.
    grid.grab();
    QTest::keyClick(&grid, Qt::Key_Down);
    records->Open();
    EXPECT_EQ(grid.model()->rowCount(), records->RecordCount());
    // The grid had moved to the second record before the close, and starts again at the first once
    // the dataset is reopened.
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.grab();

    // Freed while still open: the grid has to empty itself without a Close call from the test.
    records.reset();
    EXPECT_EQ(grid.model()->rowCount(), 0);
    grid.grab();
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClicks(&grid, QStringLiteral("9"));
    // Called directly, because without columns there is no title left to press. Without a record
    // it must neither start the program nor report an error.
    grid.runLink(0);
    QTest::qWait(100);
    EXPECT_FALSE(program.started());
    EXPECT_TRUE(messages.messages().isEmpty());
}

} // namespace
} // namespace cnm
