// The grid's popup menu on the demo PTU records of the real in-process server: opened with the
// keyboard and the mouse, its commands chosen with keys, the colours they paint, the colour file
// they are kept in under the session's own base folder, and the column items.
#include "forms/master/GridColorMenu.h"

#include "components/TZuveraDBgrid.h"
#include "forms/master/GridColorFile.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "tests/platform/ui/RecordingDialogs.h"
#include "tests/ptu/BoundDataModule.h"
#include "tests/support/Screenshots.h"

#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace cnm {
namespace {

const QString saveQuestion =
    QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla");

// The columns of the PTU form's grid, with a hidden field among them.
const QStringList ptuColumns{"ANO_PROC", "COD_EMPL", "DtfNomEmpleado", "DtfApeEmpleado", "NRO_CONT",
                             "SAL_ANUA", "DIA_LABO", "DIA_NOLA",       "FAC_DIAS",       "PTU_DIAS",
                             "FAC_SALA", "PTU_SALA", "CAS_CONT",       "DtfTotalPtu",    "FEC_PAGO",
                             "TIP_LIQU", "SEC_LIQU", "EST_LIQU"};

// What a menu item shows: its text without the shortcut marks.
QString shownText(const QAction& item) {
    // Works in three steps so that a literal ampersand survives: "Días && Factor" has its pair
    // parked as \x01, the single marks go, and \x01 comes back as "&", giving "Días & Factor".
    // Removing the marks first would lose both ampersands.
    QString text = item.text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(u'\x01', u'&');
}

// The colour the tests expect for both row colours after "Desactivar Colores". It is read from the
// Inactive group, so the expectation follows the running style instead of a fixed number.
QColor tooltipColor() {
    return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
}

// A grid over the PTU records of company 1, shown and focused, with its menu; colours are
// picked from a script.
struct MenuOnGrid {
    // Scripted replaces the menu's pickColor, so no dialog opens; Default leaves pickColor as the
    // menu set it.
    enum class Picker { Scripted, Default };
    explicit MenuOnGrid(test::BoundDataModule& bound, Picker picker = Picker::Scripted) {
        source.setDataSet(&bound.data.QryNmRuvel);
        grid.tableModel().setColumnFields(ptuColumns);
        grid.setDataSource(&source);
        // Made last, over a grid that already has its columns and source. Saved colours must be on
        // the grid when this constructor ends: the tests compare them right after building a
        // second MenuOnGrid.
        menu = new GridColorMenu(grid);
        // The lambda keeps this pointer, so a MenuOnGrid must stay where it was built. The fixture
        // therefore holds it through a unique_ptr, and the tests build further ones as plain
        // locals.
        if (picker == Picker::Scripted)
            menu->pickColor = [this](const QColor& initial) {
                // Recorded before the answer is given, so a cancelled pick counts too.
                offered.append(initial);
                return picked;
            };
    }

    // Declared before the grid, and so destroyed after it: the grid holds a pointer to this
    // source.
    DataSource source;
    TZuveraDBgrid grid;
    GridColorMenu* menu;
    QColor picked;         // the picker's next answer; invalid: cancelled
    QList<QColor> offered; // the colours the picker started from
};

// Every test starts with its own session, records and dialog recorder and a focused grid with a
// scripted picker. The helpers reach the grid and the menu through shown, so calling show again
// turns all of them to the new grid.
class GridColorMenuTest : public testing::Test {
protected:
    void SetUp() override {
        setSessionCompany(1);
        // The order is fixed because the tests address records by row number.
        records().setCommandText(QStringLiteral(
            "SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1 ORDER BY ANO_PROC, COD_EMPL"));
        records().Open();
        // The tests paint and select rows 0 to 2; more than four records leaves room for them.
        ASSERT_GT(records().RecordCount(), 4);
        show(MenuOnGrid::Picker::Scripted);
    }

    // Replaces the grid and its menu but keeps the session and the records. The new pair is fully
    // built before the old one is destroyed.
    void show(MenuOnGrid::Picker picker) {
        shown = std::make_unique<MenuOnGrid>(bound, picker);
        grid().resize(1000, 420);
        grid().show();
        grid().activateWindow();
        // Keys and popups depend on the active window, so nothing is sent before the grid has it.
        // When this fails during SetUp, gtest skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid()));
        grid().setFocus();
    }

    // One data set serves every grid of a test, so a field hidden or renamed here changes for all
    // of them.
    SClientDataSet& records() { return bound.data.QryNmRuvel; }
    TZuveraDBgrid& grid() { return shown->grid; }
    GridColorMenu& menu() { return *shown->menu; }
    // Spelled out here rather than asked of the code under test, so a change of the file's place
    // makes the tests fail.
    QString colorFile() const {
        return QDir(session.baseFolder()).filePath(QStringLiteral("Version/textos.ini"));
    }
    // Opening for writing empties an earlier file, and the bytes go out untranslated, so a test
    // decides its own line ends. The QFile closes on return, which puts the text on disk before a
    // menu reads it.
    void writeColorFile(const QByteArray& text) {
        ASSERT_TRUE(QDir(session.baseFolder()).mkpath(QStringLiteral("Version")));
        QFile file(colorFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Takes the grid as a parameter, which hides the fixture's grid(), so that a second grid can
    // be read the same way.
    GridRowColors colorsOf(const TZuveraDBgrid& grid) const {
        return {grid.ColorFilaA(), grid.ColorFilaB(), grid.ColorFoco()};
    }

    // The brush of the cell as painted, away from its text and the lines.
    QColor paintedBrush(int row) {
        const QModelIndex cell = grid().tableModel().index(row, 1);
        // The picture covers the whole grid with its headers and frame, while visualRect counts
        // from the viewport. The corner is therefore mapped to the grid before the pixel is read.
        const QImage picture = grid().grab().toImage();
        const QPoint corner = grid().viewport()->mapTo(&grid(), grid().visualRect(cell).topLeft());
        return picture.pixelColor(corner + QPoint(3, 3));
    }

    // The keys, the platform's keyboard context menu (X11 makes one of the menu key) and a right
    // click on a cell.
    enum class Opening { MenuKey, ShiftF10, PlatformMenuKey, RightClick };
    // Opens the menu as the user does; the current record stays the first.
    void open(Opening how) {
        switch (how) {
        case Opening::MenuKey:
            QTest::keyClick(&grid(), Qt::Key_Menu);
            break;
        case Opening::ShiftF10:
            QTest::keyClick(&grid(), Qt::Key_F10, Qt::ShiftModifier);
            break;
        case Opening::PlatformMenuKey: {
            // The event's position is the grid's corner, away from the current cell. The check
            // below thus shows that a keyboard event opens the menu at the cell and not at the
            // event's own point.
            QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                           grid().mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(&grid(), &fromKeyboard);
            break;
        }
        case Opening::RightClick: {
            // Row 0 keeps the first record current; another row would move the focus colour away
            // from the row the tests look at.
            const QRect cell = grid().visualRect(grid().tableModel().index(0, 2));
            // Sent to the window and not to the widget: only then does Qt itself turn the right
            // click into a context menu event. The grid is a top-level widget, so its coordinates
            // are also the window's.
            QTest::mouseClick(grid().windowHandle(), Qt::RightButton, {},
                              grid().viewport()->mapTo(&grid(), cell.center()));
            break;
        }
        }
        // Reached only when the key or click handler has returned, so the menu has to open without
        // blocking until an item is chosen.
        ASSERT_EQ(QApplication::activePopupWidget(), &menu().menu());
        // A right click opens the menu at the mouse, so only the keyboard openings are held to the
        // current cell.
        if (how != Opening::RightClick) {
            const QRect cell = grid().visualRect(grid().currentIndex());
            EXPECT_TRUE(cell.contains(grid().viewport()->mapFromGlobal(menu().menu().pos())))
                << "opens at the current cell";
        }
    }
    // Chooses the item of the open menu whose shortcut is the letter.
    void choose(QChar letter) {
        // An open menu is a precondition, so call open first. With no popup up, the letter would
        // test nothing.
        ASSERT_EQ(QApplication::activePopupWidget(), &menu().menu());
        // Either case of the letter serves: the tests choose "Color Fila B" with 'B' and with 'b'.
        QTest::keyClick(&menu().menu(), letter.toLatin1());
        // Lets the events queued by the choice run before the popup is looked for.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    }
    // Goes down the open menu to the item and presses Enter.
    void chooseWithArrows(QAction& item) {
        QMenu& open = menu().menu();
        // One Down for each action at most, so an item that is not in the menu ends the loop and
        // fails the assertion below instead of hanging the test.
        for (qsizetype step = 0; open.activeAction() != &item && step < open.actions().size();
             ++step)
            QTest::keyClick(&open, Qt::Key_Down);
        ASSERT_EQ(open.activeAction(), &item);
        QTest::keyClick(&open, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closed";
    }
    // Skips the five colour commands and the separator. Before the first rebuildColumnItems the
    // menu has only the five commands, and the list is empty.
    QList<QAction*> columnItems() { return menu().menu().actions().mid(6); }
    // Finds the item by the field name kept in its data, since titles can change. Look it up again
    // after each rebuild rather than keeping the pointer; null means that the field has no item.
    QAction* columnItem(const QString& fieldName) {
        for (QAction* item : columnItems())
            if (item->data().toString() == fieldName)
                return item;
        return nullptr;
    }
    // "Color &Foco" gives Alt+F and so 'F', in upper case whatever the text has. A text without a
    // mark gives key 0, which callers see as a null QChar.
    QChar shortcutOf(const QAction& item) {
        return QChar(QKeySequence::mnemonic(item.text())[0].key() & ~Qt::ALT);
    }

    // Must stay ahead of bound, which is constructed from it.
    test::EmbeddedSession session; // the base folder of the colour file
    test::BoundDataModule bound{session};
    // Records the questions and, unless a test scripts No, lets saveOnClose go on to write the
    // file.
    test::RecordingDialogs dialogs;
    // Declared last, so the grid and its menu are destroyed before the records and the session
    // they work on.
    std::unique_ptr<MenuOnGrid> shown;
};

// Each command marks the colours changed; each state is saved before the next command.
TEST_F(GridColorMenuTest, EachColourCommandChosenWithKeysRecoloursTheRows) {
    // Column items are absent here because rebuildColumnItems has not been called yet.
    const QStringList commands{"Color Foco", "Desactivar Colores", "Colores Default",
                               "Color Fila A", "Color Fila B"};
    QStringList texts;
    for (QAction* item : menu().menu().actions())
        texts << shownText(*item);
    EXPECT_EQ(texts, commands);

    const GridRowColors defaults = colorsOf(grid());
    EXPECT_EQ(defaults.rowA, QColor(Qt::white)) << "no saved colours";
    const QColor teal(0x00, 0x80, 0x80), sand(0xE0, 0xC0, 0x90), plum(0x80, 0x40, 0x80);
    // The steps build on each other, so their order matters: the teal picked in "focus" is still
    // expected in "off again", and "row B" expects the sand of the step before it. An invalid
    // offered colour means that the command must not call the picker.
    const struct {
        const char* what;
        Opening opening;
        char letter;
        QColor picked;
        QColor offered; // the colour the picker starts from
        GridRowColors expected;
    } steps[] = {
        {"off", Opening::MenuKey, 'd', {}, {}, {tooltipColor(), tooltipColor(), defaults.focus}},
        {"defaults", Opening::PlatformMenuKey, 'c', {}, {}, defaults},
        {"focus",
         Opening::MenuKey,
         'f',
         teal,
         defaults.focus,
         {defaults.rowA, defaults.rowB, teal}},
        {"row A", Opening::ShiftF10, 'a', sand, defaults.rowA, {sand, defaults.rowB, teal}},
        {"row B", Opening::RightClick, 'B', plum, defaults.rowB, {sand, plum, teal}},
        {"off again", Opening::MenuKey, 'd', {}, {}, {tooltipColor(), tooltipColor(), teal}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Emptied for each step, so the comparison below sees this command's calls alone.
        shown->offered.clear();
        shown->picked = step.picked;
        open(step.opening);
        choose(QChar::fromLatin1(step.letter));
        EXPECT_EQ(shown->offered,
                  step.offered.isValid() ? QList<QColor>{step.offered} : QList<QColor>{});
        const GridRowColors now = colorsOf(grid());
        EXPECT_EQ(now.rowA, step.expected.rowA);
        EXPECT_EQ(now.rowB, step.expected.rowB);
        EXPECT_EQ(now.focus, step.expected.focus);
        // Record 1 is the current one; records 3 and 2 are painted in the row colours.
        EXPECT_EQ(grid().cellColorsAt(grid().tableModel().index(0, 1)).brush, now.focus);
        // Compared by name, that is as "#rrggbb", since a pixel and a chosen colour can hold the
        // same colour in different forms. Row 0 is no use here, as the focus colour covers it.
        EXPECT_EQ(paintedBrush(2).name(), now.rowA.name());
        EXPECT_EQ(paintedBrush(1).name(), now.rowB.name());
        // Expected of "Colores Default" as well: going back to the defaults is a change to be
        // saved.
        EXPECT_TRUE(menu().colorsChanged());

        dialogs.forget();
        // A save clears the changed flag, so the check above proves something about each command
        // and not about an earlier one.
        menu().saveOnClose();
        EXPECT_EQ(dialogs.questions(), QStringList{saveQuestion});
        EXPECT_FALSE(menu().colorsChanged());
        // Built after the save, so it reads what is on disk. All three colours are written each
        // time, even when the command touched one.
        const IniFile file(colorFile());
        EXPECT_EQ(file.ReadSectionValues(QStringLiteral("GRILLA")),
                  (QStringList{"ColorFilaA=" + now.rowA.name(), "ColorFilaB=" + now.rowB.name(),
                               "ColorFoco=" + now.focus.name()}));
    }
    // Questions are kept apart from messages, so this shows that no warning or error box appeared
    // beside the save question.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(GridColorMenuTest, ACancelledPickerChangesNothingAndNothingIsAsked) {
    const GridRowColors before = colorsOf(grid());
    shown->picked = QColor();
    for (char letter : {'f', 'a', 'b'}) {
        open(Opening::MenuKey);
        choose(QChar::fromLatin1(letter));
    }
    // The picker did run for all three commands, so the unchanged colours below come from its
    // invalid answer and not from commands that failed to start.
    EXPECT_EQ(shown->offered.size(), 3);
    EXPECT_EQ(grid().ColorFilaA(), before.rowA);
    EXPECT_EQ(grid().ColorFilaB(), before.rowB);
    EXPECT_EQ(grid().ColorFoco(), before.focus);
    EXPECT_FALSE(menu().colorsChanged());
    // No change means no question, and no file either.
    menu().saveOnClose();
    EXPECT_TRUE(dialogs.questions().isEmpty());
    EXPECT_FALSE(QFile::exists(colorFile()));
}

TEST_F(GridColorMenuTest, TheCloseQuestionComesAfterAChangeOnlyAndYesKeepsTheColours) {
    menu().saveOnClose();
    EXPECT_TRUE(dialogs.questions().isEmpty()) << "nothing changed";

    shown->picked = QColor(0x12, 0x34, 0x56);
    open(Opening::MenuKey);
    choose(u'a');
    // Answering No must leave the flag set, so that the next close asks again; the second half of
    // the test relies on that.
    dialogs.answerConfirmations(false);
    menu().saveOnClose();
    EXPECT_EQ(dialogs.questions(), QStringList{saveQuestion});
    EXPECT_FALSE(QFile::exists(colorFile())) << "No writes nothing";
    EXPECT_TRUE(menu().colorsChanged());

    dialogs.forget();
    dialogs.answerConfirmations(true);
    menu().saveOnClose();
    EXPECT_EQ(dialogs.questions(), QStringList{saveQuestion});
    const IniFile file(colorFile());
    // Picking one colour saves the other two as the grid shows them, so the file is complete after
    // the first save.
    EXPECT_EQ(file.ReadSectionValues(QStringLiteral("GRILLA")),
              (QStringList{"ColorFilaA=#123456", "ColorFilaB=" + grid().ColorFilaB().name(),
                           "ColorFoco=" + grid().ColorFoco().name()}));
    EXPECT_FALSE(menu().colorsChanged());
    dialogs.forget();
    menu().saveOnClose();
    EXPECT_TRUE(dialogs.questions().isEmpty()) << "saved already";

    // Another grid, as the next start of the module makes it, shows them.
    MenuOnGrid next(bound);
    // Nothing loads the colours explicitly: building the menu on the new grid is enough.
    EXPECT_EQ(next.grid.ColorFilaA(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(next.grid.ColorFilaB(), grid().ColorFilaB());
    EXPECT_EQ(next.grid.ColorFoco(), grid().ColorFoco());
    EXPECT_FALSE(next.menu->colorsChanged());
}

TEST_F(GridColorMenuTest, SavingKeepsTheFilesOtherSectionsAndKeys) {
    // The section and one key are in lower case, the lines end in CRLF and "Ancho" is a key the
    // menu does not own, so one save meets a match by another spelling, a foreign key and missing
    // keys. The fixture's grid was made before this file, so it does not have the file's #000000.
    writeColorFile("; the suite's texts\r\n[Textos]\r\nTitulo=Nómina\r\n\r\n[grilla]\r\n"
                   "colorfoco=#000000\r\nAncho=12\r\n[Otra]\r\nClave=valor\r\n");
    shown->picked = QColor(Qt::yellow);
    open(Opening::MenuKey);
    choose(u'b');
    menu().saveOnClose();

    const IniFile file(colorFile());
    QFile text(colorFile());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // Read as raw bytes: the leading comment is still there, and the line ends are now plain LF.
    EXPECT_TRUE(text.readAll().startsWith("; the suite's texts\n[Textos]\n"));
    EXPECT_EQ(file.ReadSections(), (QStringList{"Textos", "grilla", "Otra"}));
    EXPECT_EQ(file.ReadString(QStringLiteral("Textos"), QStringLiteral("Titulo")),
              QStringLiteral("Nómina"));
    EXPECT_EQ(file.ReadString(QStringLiteral("Otra"), QStringLiteral("Clave")),
              QStringLiteral("valor"));
    // The existing key keeps its spelling and place and takes the grid's focus colour. The two
    // missing keys follow after "Ancho", with white for the untouched row A and #ffff00 for the
    // yellow just picked.
    EXPECT_EQ(file.ReadSectionValues(QStringLiteral("GRILLA")),
              (QStringList{"colorfoco=" + grid().ColorFoco().name(), "Ancho=12",
                           "ColorFilaA=#ffffff", "ColorFilaB=#ffff00"}));
}

TEST_F(GridColorMenuTest, ANewMenuReadsWhatItCanOfTheFile) {
    // The fixture's grid was built while no file existed, so its colours are the built-in ones.
    const GridRowColors defaults = colorsOf(grid());
    // Each value is judged alone: "#12" leaves row A at its default while "#00ff00" beside it is
    // taken. The section counts as found even when none of its values can be read. The name
    // "green" is #008000, unlike Qt::green, which is #00ff00, and "#00f" is short for #0000ff.
    const struct {
        const char* what;
        const char* file; // null: no file
        bool found;       // the file holds the colours' section
        GridRowColors expected;
    } cases[] = {
        {"no file", nullptr, false, defaults},
        {"no section", "[Textos]\nColorFilaA=#ff0000\n", false, defaults},
        {"other spellings",
         "[ grilla ]\ncolorfilaa = #FF0000\nCOLORFILAB=green\nColorFoco=#00f\n",
         true,
         {Qt::red, QColor(0x00, 0x80, 0x00), Qt::blue}},
        {"unreadable values", "[GRILLA]\nColorFilaA=rojizo\nColorFilaB=\nColorFoco=255\n", true,
         defaults},
        {"some readable",
         "[GRILLA]\nColorFilaA=#12\nColorFilaB=#00ff00\n",
         true,
         {defaults.rowA, Qt::green, defaults.focus}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case starts without the file of the one before, which the "no file" case needs.
        QFile::remove(colorFile());
        if (test.file)
            writeColorFile(test.file);
        EXPECT_EQ(readGridColors().has_value(), test.found);
        MenuOnGrid next(bound);
        const GridRowColors read = colorsOf(next.grid);
        EXPECT_EQ(read.rowA, test.expected.rowA);
        EXPECT_EQ(read.rowB, test.expected.rowB);
        EXPECT_EQ(read.focus, test.expected.focus);
        // Taking colours from the file is not a change, so closing right away would ask nothing.
        EXPECT_FALSE(next.menu->colorsChanged());
    }
}

TEST_F(GridColorMenuTest, AFileThatCannotBeWrittenIsReportedByName) {
    // A file where the folder should be.
    QFile blocker(QDir(session.baseFolder()).filePath(QStringLiteral("Version")));
    // With a plain file named "Version", neither the folder nor the colour file in it can be
    // created, whatever rights the user running the test has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    // Closed to put the text on disk and to allow opening it again for reading at the end.
    blocker.close();
    shown->picked = QColor(Qt::red);
    open(Opening::MenuKey);
    choose(u'f');
    try {
        menu().saveOnClose();
        // Not FAIL, which would leave the test at once: the checks after the try block still run.
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("No se pudo guardar la configuración de colores de la grilla en "
                                 "el archivo ") +
                      QDir::toNativeSeparators(colorFile()) + u'.');
    }
    EXPECT_TRUE(menu().colorsChanged()) << "still to be saved";
    // The failed save must not have removed or replaced the file standing in its way.
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("not a folder"));
}

// Answers the colour dialog once it is shown, modal.
void whenColorDialogShows(std::function<void(QColorDialog&)> answer) {
    // Call this before the command that opens the dialog, because the modal dialog holds up the
    // caller. The timer is on the heap since this function returns long before the dialog shows.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        if (auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            // Stopped before the answer, whose key press may run events: another tick would answer
            // a second time. The deletion is deferred, so the timer and the stored answer outlive
            // this call.
            poll->stop();
            answer(*dialog);
        }
    });
    poll->start(10);
}

TEST_F(GridColorMenuTest, TheDefaultPickerIsQtsColourDialog) {
    // Replaces the scripted grid that SetUp made, so that the menu's own picker runs.
    show(MenuOnGrid::Picker::Default);
    // The second case depends on the first: after Escape, row A still has the dark cyan accepted
    // before, and the magenta set in the dialog is dropped.
    const struct {
        const char* what;
        QColor chosen; // in the dialog
        Qt::Key key;
        QColor rowA;
    } answers[] = {{"accepted", Qt::darkCyan, Qt::Key_Return, Qt::darkCyan},
                   {"cancelled", Qt::magenta, Qt::Key_Escape, Qt::darkCyan}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.what);
        bool asked = false;
        // Captures locals by reference, which holds because the dialog is answered before choose
        // returns; the check of asked right after it depends on the same.
        whenColorDialogShows([&](QColorDialog& dialog) {
            asked = true;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Seleccione el Color"));
            EXPECT_EQ(dialog.currentColor(), grid().ColorFilaA()) << "starts from the colour";
            dialog.setCurrentColor(answer.chosen);
            QTest::keyClick(&dialog, answer.key);
        });
        open(Opening::MenuKey);
        choose(u'a');
        EXPECT_TRUE(asked);
        EXPECT_EQ(grid().ColorFilaA(), answer.rowA);
    }
}

TEST_F(GridColorMenuTest, ColumnItemsListTheShownFieldsByTitleOnce) {
    // Seventeen titles for the eighteen columns, in an order that ignores accents and case: "Año"
    // comes before "Apellidos" as n comes before p, and "Dias Laborados" before "Dias no
    // Laborados".
    const QStringList sortedTitles{
        "Año del Proceso",    "Apellidos",     "Dias Laborados",         "Dias no Laborados",
        "Estado Liquidación", "Factor Dias",   "Factor Salarios",        "Fecha de Pago",
        "Identificación",     "Nombres",       "Nro. Contrato",          "PTU Por Dias",
        "PTU Por Salarios",   "Salario Anual", "Secuencial Liquidación", "Tipo Liquidación",
        "Total PTU"};
    auto titles = [&] {
        QStringList shownTitles;
        for (QAction* item : columnItems())
            shownTitles << shownText(*item);
        return shownTitles;
    };
    // Called twice on purpose: a rebuild that added to the old items would give more than the 5 +
    // 1 + 17 = 23 actions expected below.
    menu().rebuildColumnItems();
    menu().rebuildColumnItems();
    const QList<QAction*> items = menu().menu().actions();
    ASSERT_EQ(items.size(), 5 + 1 + sortedTitles.size()) << "built once";
    EXPECT_EQ(shownText(*items[0]), QStringLiteral("Color Foco"));
    EXPECT_EQ(shownText(*items[4]), QStringLiteral("Color Fila B"));
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(titles(), sortedTitles) << "CAS_CONT is hidden";
    // No two items share a letter; the colour commands have theirs, a column whose title has
    // no free letter left has none.
    QString letters;
    // Collects the letters in menu order, so the colour commands' five come first and can be
    // checked as one prefix.
    for (QAction* item : items) {
        const QChar letter = item->isSeparator() ? QChar() : shortcutOf(*item);
        if (letter.isNull())
            continue;
        EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
        letters += letter;
    }
    EXPECT_TRUE(letters.startsWith(QStringLiteral("FDCAB"))) << letters.toStdString();

    // A field hidden since, a new title in the suite's order and one with "&" in it.
    records().FieldByName(QStringLiteral("DIA_NOLA")).setVisible(false);
    records().FieldByName(QStringLiteral("NRO_CONT")).setDisplayLabel(QStringLiteral("ámbito"));
    records()
        .FieldByName(QStringLiteral("FAC_DIAS"))
        .setDisplayLabel(QStringLiteral("Días & Factor"));
    menu().rebuildColumnItems();
    // Three titles go and two come, which leaves sixteen. "ámbito" leads the list because m comes
    // before the n of "Año", and "Días & Factor" stands just before "Dias Laborados".
    QStringList expected = sortedTitles;
    expected.removeOne(QStringLiteral("Dias no Laborados"));
    expected.removeOne(QStringLiteral("Nro. Contrato"));
    expected.removeOne(QStringLiteral("Factor Dias"));
    expected.insert(0, QStringLiteral("ámbito"));
    expected.insert(expected.indexOf(QStringLiteral("Dias Laborados")),
                    QStringLiteral("Días & Factor"));
    EXPECT_EQ(titles(), expected);
    EXPECT_EQ(menu().menu().actions().size(), 5 + 1 + expected.size());
}

TEST_F(GridColorMenuTest, AColumnItemHidesAndShowsItsColumnFromTheKeyboard) {
    menu().rebuildColumnItems();
    // Hiding a column does not remove it from the model, so these numbers stay valid through the
    // whole test.
    const int contracts = grid().tableModel().columnOf(QStringLiteral("NRO_CONT"));
    const int surnames = grid().tableModel().columnOf(QStringLiteral("DtfApeEmpleado"));
    ASSERT_NE(columnItem(QStringLiteral("NRO_CONT")), nullptr);
    EXPECT_TRUE(columnItem(QStringLiteral("NRO_CONT"))->isChecked());

    // By its letter, and with the arrows for a title whose letters were all taken.
    open(Opening::MenuKey);
    choose(shortcutOf(*columnItem(QStringLiteral("DtfApeEmpleado"))));
    open(Opening::MenuKey);
    chooseWithArrows(*columnItem(QStringLiteral("NRO_CONT")));
    EXPECT_TRUE(grid().isColumnHidden(surnames));
    EXPECT_TRUE(grid().isColumnHidden(contracts));
    // The neighbouring column stays, so the item acts on its own field's column alone.
    EXPECT_FALSE(grid().isColumnHidden(contracts + 1));
    EXPECT_FALSE(columnItem(QStringLiteral("NRO_CONT"))->isChecked());

    // Reading the rows again and rebuilding the items keep them hidden and listed.
    records().Close();
    // The rows are loaded anew, yet the hidden state has to outlast both this and the rebuild.
    records().Open();
    menu().rebuildColumnItems();
    ASSERT_NE(columnItem(QStringLiteral("NRO_CONT")), nullptr);
    EXPECT_TRUE(grid().isColumnHidden(contracts));
    EXPECT_TRUE(grid().isColumnHidden(surnames));
    EXPECT_FALSE(columnItem(QStringLiteral("NRO_CONT"))->isChecked());

    open(Opening::RightClick);
    // The same item brings the column back, and the surnames stay hidden.
    chooseWithArrows(*columnItem(QStringLiteral("NRO_CONT")));
    EXPECT_FALSE(grid().isColumnHidden(contracts));
    EXPECT_TRUE(grid().isColumnHidden(surnames));
    EXPECT_TRUE(columnItem(QStringLiteral("NRO_CONT"))->isChecked());
    EXPECT_FALSE(menu().colorsChanged()) << "columns are no colours";
}

TEST_F(GridColorMenuTest, PictureOfTheOpenMenu) {
    menu().rebuildColumnItems();
    // Two rows down, so the picture shows the focus colour and the menu away from the first
    // record.
    QTest::keyClick(&grid(), Qt::Key_Down);
    QTest::keyClick(&grid(), Qt::Key_Down);
    open(Opening::MenuKey);
    // Moves the highlight into the menu, so the picture shows a selected item as well.
    QTest::keyClick(&menu().menu(), Qt::Key_Down);
    QTest::keyClick(&menu().menu(), Qt::Key_Down);
    // Offscreen, the popup is a window of its own: it is drawn over the grid where it opened,
    // on a picture large enough for both.
    const QRect gridArea(grid().mapToGlobal(QPoint()), grid().size());
    const QRect menuArea = menu().menu().geometry();
    // Both areas are in screen coordinates. Subtracting this rectangle's corner places them on the
    // picture, even when the menu reaches beyond the grid.
    const QRect both = gridArea.united(menuArea);
    QPixmap picture(both.size());
    picture.fill(grid().palette().color(QPalette::Window));
    {
        // The block ends the painter before the picture is handed on, since a pixmap should not be
        // copied while it is being painted.
        QPainter painter(&picture);
        painter.drawPixmap(gridArea.topLeft() - both.topLeft(), grid().grab());
        painter.drawPixmap(menuArea.topLeft() - both.topLeft(), menu().menu().grab());
    }
    // A label carries the picture because the screenshot is taken from a widget.
    QLabel shot;
    shot.setPixmap(picture);
    shot.resize(picture.size());
    test::saveScreenshot(shot, QStringLiteral("grid_color_menu"));
    // An open popup would stay active and take the keys meant for others.
    menu().menu().close();
}

} // namespace
} // namespace cnm
