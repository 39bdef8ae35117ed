/*
 * Checks reading and writing of INI files, mostly against one fixture file made to hold awkward
 * input: duplicate sections and keys, stray lines, blank lines, accents and quotes. The reading
 * tests fix which line answers for a section and key. The writing tests compare the whole file
 * byte for byte, so that a change outside the intended line is noticed, and then read the value
 * back. The rest covers refused names, deleting, missing files, two objects on one file, Latin-1
 * input and paths that cannot be written.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// The fixture file, one entry a line. It is written with a byte-order mark, CR LF line ends and
// no final line end; a rewrite gives the same lines with LF.
const char* const fixtureLines[] = {
    "; leading comment",                                  // 0
    "orphan=before any section",                          // 1
    "[General]",                                          // 2
    "Version = 3 ",                                       // 3
    "; Comment=not a key",                                // 4
    "this line is garbage",                               // 5
    "",                                                   // 6
    "Filtro=(UPPER(NM_RUVEL.NOM_EMPL) like UPPER('A%'))", // 7
    "  NM_RUVEL.COD_EMPL  =  \"quoted\"  ",               // 8
    "version=4",                                          // 9
    "Hex=0x1F",                                           // 10
    "Bad=12abc",                                          // 11
    "Empty=",                                             // 12
    "Equation=a=b=c",                                     // 13
    "",                                                   // 14
    "[Personal]",                                         // 15
    "Nombre=José Muñoz Ibáñez",                           // 16
    "",                                                   // 17
    "",                                                   // 18
    "[GENERAL]",                                          // 19
    "Version=5",                                          // 20
    "Only=in the duplicate",                              // 21
    "[Último]",                                           // 22
    "Año=2024",                                           // 23
};

// Gives the fixture as a list whose indexes match the numbers beside the lines, so a test can edit
// it by index to build the result it expects.
QStringList fixture() {
    QStringList lines;
    for (const char* line : fixtureLines)
        lines.append(QString::fromUtf8(line));
    return lines;
}

// Builds the bytes a rewrite must leave: UTF-8 with no byte-order mark, and a line feed after
// every line, the last one included.
QByteArray lfFile(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        writeFixture();
    }
    // Puts the fixture back as it was, so a test can call it again between cases.
    void writeFixture() {
        // The join sets CR LF only between lines, which leaves the last one without a line end.
        writeBytes("\xEF\xBB\xBF" + fixture().join(QStringLiteral("\r\n")).toUtf8());
    }
    // Opening with WriteOnly empties an existing file, so this replaces the fixture. A failed
    // ASSERT here returns from this helper only, and the calling test goes on.
    void writeBytes(const QByteArray& bytes) {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // A file that cannot be opened reads as empty bytes.
    QByteArray readBytes() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Has to be declared before path_, which is built from it. The folder and its files are
    // removed when the fixture object goes.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("suite.ini"));
};

// The first matching section answers, and in it the first matching key: Version gives 3, not the 4
// further down nor the 5 in [GENERAL]. "Only" stands just in that second section and so is not
// found. Case and outer blanks are ignored, also for accented letters, while quotes are kept as
// part of the value. A key with nothing after the equals sign gives empty text and not the
// default.
TEST_F(IniFileTest, ReadsStringsWithProfileRules) {
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"General", "Version", "3"},
        {"general", "VERSION", "3"},
        {" General ", " Version ", "3"},
        {"General", "Filtro", "(UPPER(NM_RUVEL.NOM_EMPL) like UPPER('A%'))"},
        {"General", "nm_ruvel.cod_empl", "\"quoted\""},
        {"General", "Equation", "a=b=c"},
        {"General", "Empty", ""},
        {"General", "Only", "<default>"},
        {"General", "; Comment", "<default>"},
        {"General", "this line is garbage", "<default>"},
        {"General", "orphan", "<default>"},
        {"", "orphan", "<default>"},
        {"Personal", "Nombre", "José Muñoz Ibáñez"},
        {"Personal", "Version", "<default>"},
        {"ÚLTIMO", "AÑO", "2024"},
        {"Nowhere", "Version", "<default>"},
    };
    const IniFile ini(path_);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                 QStringLiteral("<default>")),
                  QString::fromUtf8(c.expected));
    }
}

// Text counts as an integer only if the whole of it is one, in decimal or as 0x and hex digits;
// "12abc" and "1,000" are not. A boolean is read through the same rule: a non-zero integer is
// true, and anything that is no integer gives the default.
TEST_F(IniFileTest, ReadsIntegersAndBooleans) {
    writeBytes("[N]\nDec=42\nNeg=-7\nPlus=+8\nHex=0x1F\nUpperHex=0XfF\nZeroHex=0x0\nTwoHex=0x0x5\n"
               "SignedHex=0x-5\nBare=0x\nWord=yes\nMixed=12abc\nGrouped=1,000\nTwo=2\n");
    const struct {
        const char* key;
        // No entry holds -1 itself, so -1 here means that the text was refused or the key is
        // missing.
        int integer;  // with -1 as the default
        bool boolean; // with true as the default
    } cases[] = {
        {"Dec", 42, true},    {"Neg", -7, true},       {"Plus", 8, true},
        {"Hex", 31, true},    {"UpperHex", 255, true}, {"ZeroHex", 0, false},
        {"TwoHex", -1, true}, {"SignedHex", -1, true}, {"Bare", -1, true},
        {"Word", -1, true},   {"Mixed", -1, true},     {"Grouped", -1, true},
        {"Two", 2, true},     {"Missing", -1, true},
    };
    const IniFile ini(path_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("n"), QString::fromUtf8(c.key), -1), c.integer);
        EXPECT_EQ(ini.ReadBool(QStringLiteral("n"), QString::fromUtf8(c.key), true), c.boolean);
    }
    // "yes" gave true in the loop and gives false here, which shows that the default answers and
    // not the word.
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("N"), QStringLiteral("Word"), false));
}

TEST_F(IniFileTest, ListsSectionsAndKeysOnceInFileOrder) {
    const IniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(),
              QStringList({QStringLiteral("General"), QStringLiteral("Personal"),
                           QString::fromUtf8("Último")}));
    // Left out are the comment, the line without an equals sign, the second "version" and whatever
    // stands in the later [GENERAL].
    EXPECT_EQ(
        ini.ReadSection(QStringLiteral("GENERAL")),
        QStringList({"Version", "Filtro", "NM_RUVEL.COD_EMPL", "Hex", "Bad", "Empty", "Equation"}));
    // The blanks round the equals sign and at the end are gone: "Version = 3 " comes back as
    // "Version=3".
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("general")),
              QStringList({"Version=3", "Filtro=(UPPER(NM_RUVEL.NOM_EMPL) like UPPER('A%'))",
                           "NM_RUVEL.COD_EMPL=\"quoted\"", "Hex=0x1F", "Bad=12abc",
                           "Empty=", "Equation=a=b=c"}));
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Nowhere")).isEmpty());

    EXPECT_TRUE(ini.SectionExists(QStringLiteral("personal")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Nowhere")));
    // A key with an empty value still exists.
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("empty")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("Only")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("; Comment")));
}

// ReadSections goes by the headers and SectionExists by the keys, so a section with only a comment
// in it is listed and yet does not exist.
TEST_F(IniFileTest, SectionWithoutKeysDoesNotExist) {
    writeBytes("[Bare]\n; only a comment\n\n[Full]\nk=v\n");
    const IniFile ini(path_);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Bare", "Full"}));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Bare")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("Full")));
}

// A write either replaces the first matching line or adds a line to the first matching section.
// The added line goes above the blank lines that close the section: [Personal] ends with blanks at
// 17 and 18, so the new key lands at 17. A replaced line keeps the key as the file spells it but
// loses the blanks round the equals sign.
TEST_F(IniFileTest, WriteChangesOnlyItsLine) {
    const struct {
        const char* name;
        const char* section;
        const char* key;
        // 24 is one past the last fixture line, so it means the end of the file.
        int at;        // index in the fixture
        bool replaces; // else inserted before that index
        const char* line;
    } cases[] = {
        {"first key wins, spelled as in the file", "GENERAL", "version", 3, true, "Version=7"},
        {"key with dots", "General", "nm_ruvel.cod_empl", 8, true, "NM_RUVEL.COD_EMPL=7"},
        {"new key before the blank lines", "General", "Nueva", 14, false, "Nueva=7"},
        {"key of the duplicate goes to the first", "general", "Only", 14, false, "Only=7"},
        {"new key before two blank lines", "Personal", "Apellido", 17, false, "Apellido=7"},
        {"new key at the end of the file", "último", "Mes", 24, false, "Mes=7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the untouched fixture, written before the object is made.
        writeFixture();
        IniFile ini(path_);
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QStringLiteral("7"));

        QStringList expected = fixture();
        if (c.replaces)
            expected[c.at] = QString::fromUtf8(c.line);
        else
            expected.insert(c.at, QString::fromUtf8(c.line));
        // The other lines must keep their text, even the stray ones, though the byte-order mark
        // and CR LF go.
        EXPECT_EQ(readBytes(), lfFile(expected));
        // Read back twice: by a new object from the disk, and below by the object that wrote it.
        EXPECT_EQ(IniFile(path_).ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QStringLiteral("7"));
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key)),
                  QStringLiteral("7"));
    }
}

// The header takes the spelling of the first write, and the second write finds that section in
// spite of the different case. The fixture has no final line end, so its last line must be ended
// before the header is added.
TEST_F(IniFileTest, WriteAddsAMissingSectionAtTheEnd) {
    IniFile ini(path_);
    ini.WriteInteger(QStringLiteral("Nueva"), QStringLiteral("Cuenta"), -5);
    ini.WriteBool(QStringLiteral("nueva"), QStringLiteral("Activa"), true);

    QStringList expected = fixture();
    expected << QStringLiteral("[Nueva]") << QStringLiteral("Cuenta=-5")
             << QStringLiteral("Activa=1");
    EXPECT_EQ(readBytes(), lfFile(expected));
    EXPECT_EQ(IniFile(path_).ReadInteger(QStringLiteral("NUEVA"), QStringLiteral("cuenta"), 0), -5);
}

// Values are stored raw, with no quoting or escaping. A line is split at its first equals sign, so
// later ones belong to the value, and a semicolon or bracket has a special meaning only at the
// start of a line, where the key stands.
TEST_F(IniFileTest, RoundTripsValuesAsTheyStand) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Filtro", "(UPPER(NM_RUVEL.NOM_EMPL) like UPPER('A%'))"},
        {"NM_RUVEL.COD_EMPL", "NM_RUVEL.COD_EMPL = 12"},
        {"Año", "Peña, José Ñúñez — ü"},
        {"Quoted", "\"between quotes\""},
        {"Single", "'single'"},
        {"Equals", "a=b=c"},
        {"Folder", "C:\\Zuvera\\Ayuda\\"},
        {"Comment", "; not a comment in a value"},
        {"Bracket", "[not a section]"},
        {"Percent", "100% \\n %1"},
        {"key with spaces", "value with spaces"},
    };
    const QString path = dir_.filePath(QStringLiteral("round.ini"));
    {
        // The writer is gone before the file is read again, so the values can come only from the
        // disk.
        IniFile ini(path);
        for (const auto& c : cases)
            ini.WriteString(QStringLiteral("S"), QString::fromUtf8(c.key),
                            QString::fromUtf8(c.value));
    }
    const IniFile reread(path);
    QStringList expectedLines{QStringLiteral("[S]")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reread.ReadString(QStringLiteral("s"), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value));
        expectedLines << QString::fromUtf8(c.key) + u'=' + QString::fromUtf8(c.value);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared too, since escaping on write and undoing it on read would pass the
    // checks above.
    EXPECT_EQ(file.readAll(), lfFile(expectedLines));
}

// Written raw, these would come back as something else. An equals sign in a key would end it too
// early, a key starting with a semicolon would read as a comment and one in brackets as a header.
// A line break would start a new line, so "one\n[Other]\nk=v" would add a section of its own.
TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldNotReadBack) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "a=b", "v"},   {"S", "", "v"},      {"S", "  ", "v"},
        {"S", ";key", "v"},  {"S", "[key]", "v"}, {"S", "a\nb", "v"},
        {"a]b", "k", "v"},   {"a\nb", "k", "v"},  {"S", "k", "one\n[Other]\nk=v"},
        {"S", "k", "one\r"},
    };
    const QString path = dir_.filePath(QStringLiteral("refused.ini"));
    IniFile ini(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key + " / " + c.value);
        EXPECT_THROW(ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                     QString::fromUtf8(c.value)),
                     EConvertError);
    }
    // The refusal comes before any writing, so the file is not even created.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Only one line goes. With "Version = 3 " removed, "version=4" becomes the first match, so
// deleting a key does not ensure that it is gone.
TEST_F(IniFileTest, DeleteKeyRemovesTheFirstMatchingLine) {
    IniFile ini(path_);
    ini.DeleteKey(QStringLiteral("GENERAL"), QStringLiteral("version"));

    QStringList expected = fixture();
    expected.removeAt(3);
    EXPECT_EQ(readBytes(), lfFile(expected));
    // The later duplicate now shows through.
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Version")),
              QStringLiteral("4"));
}

TEST_F(IniFileTest, EraseSectionRemovesTheFirstMatchingSection) {
    IniFile ini(path_);
    ini.EraseSection(QStringLiteral("general"));

    QStringList expected = fixture();
    expected.remove(2, 13);
    EXPECT_EQ(readBytes(), lfFile(expected));
    // The later [GENERAL] is now the first match, so its Version answers and "Only" can be
    // reached.
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Version")),
              QStringLiteral("5"));
    EXPECT_EQ(IniFile(path_).ReadString(QStringLiteral("General"), QStringLiteral("Only")),
              QStringLiteral("in the duplicate"));
}

TEST_F(IniFileTest, DeletingWhatIsMissingLeavesTheFileAlone) {
    const QByteArray before = readBytes();
    IniFile ini(path_);
    ini.DeleteKey(QStringLiteral("General"), QStringLiteral("Missing"));
    ini.DeleteKey(QStringLiteral("Missing"), QStringLiteral("Version"));
    ini.EraseSection(QStringLiteral("Missing"));
    // The fixture still has its byte-order mark and CR LF, which a rewrite would have dropped, so
    // equal bytes show that nothing was written.
    EXPECT_EQ(readBytes(), before);

    const QString absent = dir_.filePath(QStringLiteral("absent.ini"));
    IniFile(absent).EraseSection(QStringLiteral("General"));
    EXPECT_FALSE(QFileInfo::exists(absent));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedWithItsFolder) {
    // Neither a nor b exists yet. Making the object and reading from it must work all the same,
    // and the write has to create both folders.
    const QString path = dir_.filePath(QStringLiteral("a/b/new.ini"));
    IniFile ini(path);
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
              QStringLiteral("d"));

    ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[S]\nK=V\n"));
}

// Both objects are made before either writes. The second write must therefore build on the file as
// it is by then; writing out what the object saw when it was made would lose key A.
TEST_F(IniFileTest, WritesThroughOtherObjectsAreKept) {
    IniFile first(path_);
    IniFile second(path_);
    first.WriteString(QStringLiteral("S"), QStringLiteral("A"), QStringLiteral("1"));
    second.WriteString(QStringLiteral("S"), QStringLiteral("B"), QStringLiteral("2"));

    const IniFile reread(path_);
    EXPECT_EQ(reread.ReadString(QStringLiteral("S"), QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("S"), QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_EQ(reread.ReadString(QStringLiteral("General"), QStringLiteral("Filtro")),
              QStringLiteral("(UPPER(NM_RUVEL.NOM_EMPL) like UPPER('A%'))"));
}

TEST_F(IniFileTest, KeepsTheAccentsOfALatin1File) {
    // The byte F1 followed by "oz" is not valid UTF-8, so the file is taken as Latin-1, where F1
    // is ñ.
    writeBytes("[S]\nNombre=Mu\xF1oz\n");
    IniFile ini(path_);
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Nombre")),
              QString::fromUtf8("Muñoz"));
    ini.WriteString(QStringLiteral("S"), QStringLiteral("Otro"), QStringLiteral("1"));
    // The rewrite turns the whole file into UTF-8, so the line that was not touched changes its
    // bytes from F1 to C3 B1 but keeps its text.
    EXPECT_EQ(readBytes(), QByteArray("[S]\nNombre=Mu\xC3\xB1oz\nOtro=1\n"));
}

TEST_F(IniFileTest, FailedWriteRaisesOutOfResourcesNamingTheFile) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.ini")));
    const QString unwritable[] = {
        // The parent is a regular file, so neither the folder nor the file can be made.
        path_ + QStringLiteral("/sub/x.ini"),
        path_ + QStringLiteral("/x.ini"),
        // A folder stands where the file should be.
        dir_.filePath(QStringLiteral("folder.ini")),
    };
    for (const QString& path : unwritable) {
        SCOPED_TRACE(path.toStdString());
        // Making the object on such a path must not throw; only the write does.
        IniFile ini(path);
        try {
            ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
            ADD_FAILURE() << "write succeeded";
        } catch (const EOutOfResources& e) {
            // The path appears in the form of the platform, with backslashes on Windows.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
    }
}

} // namespace
} // namespace cnm
