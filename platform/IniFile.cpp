/*
 * Works on the file's text lines, not on a parsed table: a lookup scans lines_ for a section
 * header, then for a key between it and the next header. Line positions hold only until lines_
 * changes, so the writing methods load first, then search, change the lines and save last. Reading
 * methods use the lines of the latest load and do not touch the disk. The free functions decide
 * what counts as a header or a key, so that reading, listing and writing agree.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace cnm {
namespace {

struct KeyLine {
    QString key;
    QString value;
};

bool isHexDigit(QChar c) {
    const QChar lower = c.toLower();
    return (c >= u'0' && c <= u'9') || (lower >= u'a' && lower <= u'f');
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The name of a "[name]" line; text after the "]" is ignored.
std::optional<QString> sectionName(const QString& line) {
    const QString text = line.trimmed();
    const qsizetype close = text.indexOf(u']');
    if (!text.startsWith(u'[') || close < 0)
        return std::nullopt;
    // For "[ Main ] x" the "]" is at 7, so the six characters after "[" are taken and trimmed to
    // "Main". "[]" gives an empty name, which still counts as a header.
    return text.mid(1, close - 1).trimmed();
}

// A "key=value" line; comments, blank and garbage lines are none.
std::optional<KeyLine> keyLine(const QString& line) {
    const QString text = line.trimmed();
    const qsizetype equals = text.indexOf(u'=');
    if (text.startsWith(u';') || equals < 0)
        return std::nullopt;
    // Only the first "=" separates, so "a=b=c" has the key "a" and the value "b=c".
    KeyLine result{text.left(equals).trimmed(), text.mid(equals + 1).trimmed()};
    if (result.key.isEmpty())
        return std::nullopt;
    return result;
}

// Each key of lines [begin, end) once, with the value of its first occurrence.
QList<KeyLine> distinctKeys(const QStringList& lines, int begin, int end) {
    QList<KeyLine> keys;
    QStringList seen;
    for (int i = begin; i < end; ++i) {
        const std::optional<KeyLine> entry = keyLine(lines[i]);
        if (entry && !seen.contains(entry->key, Qt::CaseInsensitive)) {
            seen.append(entry->key);
            keys.append(*entry);
        }
    }
    return keys;
}

QString decode(QByteArray bytes) {
    const QByteArray bom("\xEF\xBB\xBF");
    // The mark goes before decoding because the Latin-1 fallback would turn its three bytes into
    // characters, and a header on the first line would no longer start with "[".
    if (bytes.startsWith(bom))
        bytes.remove(0, bom.size());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Files written by hand on older systems are Latin-1; reading them as UTF-8 would turn their
    // accents into replacement characters on the next write.
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

QStringList splitLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    // split() returns at least one element even for empty text, so last() is valid. "a\nb\n"
    // splits into "a", "b" and "", and only that last piece is dropped; blank lines before it
    // stay.
    if (lines.last().isEmpty())
        lines.removeLast(); // the final line end, or an empty file
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// Refuses what would read back differently or break the file into other lines.
void requireStorable(const QString& fileName, const QString& section, const QString& key,
                     const QString& value) {
    // Throws, so the first rule that fails ends the check.
    const auto reject = [&](const QString& reason) {
        throw EConvertError(QStringLiteral("Cannot store key \"%1\" of section \"%2\" in %3: %4.")
                                .arg(key, section, QDir::toNativeSeparators(fileName), reason));
    };
    const auto hasLineBreak = [](const QString& text) {
        return text.contains(u'\n') || text.contains(u'\r');
    };
    // The rules look at the trimmed key because keyLine() trims too: " ;x" would read back as a
    // comment.
    const QString trimmedKey = key.trimmed();
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        reject(QStringLiteral("names and values must be one line"));
    // sectionName() stops at the first "]", so a name such as "a]b" would read back as "a".
    if (section.contains(u']'))
        reject(QStringLiteral("a section name cannot contain \"]\""));
    if (trimmedKey.isEmpty())
        reject(QStringLiteral("the key name is empty"));
    if (trimmedKey.contains(u'=') || trimmedKey.startsWith(u';') || trimmedKey.startsWith(u'['))
        reject(QStringLiteral("a key name cannot contain \"=\" or start with \";\" or \"[\""));
}

} // namespace

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {
    load(); // an unreadable file reads as empty, like a missing one
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const int header = findSection(section);
    const int line = header < 0 ? -1 : findKey(header, key);
    // findKey() returns only lines that keyLine() accepts, so the result can be dereferenced
    // unchecked.
    return line < 0 ? defaultValue : keyLine(lines_[line])->value;
}

// A missing key reads as empty text, which fails to convert and so gives the default, as does a
// number outside the range of int. "0x1F" gives 31; a bare "0x" passes the digit test, but toInt()
// refuses the empty rest.
int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    const QString text = ReadString(section, key);
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // toInt would also take a sign, blanks or a second "0x" here.
        if (std::all_of(digits.begin(), digits.end(), isHexDigit))
            value = digits.toInt(&ok, 16);
    } else {
        value = text.toInt(&ok, 10);
    }
    return ok ? value : defaultValue;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any number but 0 is true. A text such as "yes" is not a number and gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::ReadSection(const QString& section) const {
    QStringList names;
    const int header = findSection(section);
    if (header >= 0) {
        for (const KeyLine& entry : distinctKeys(lines_, header + 1, sectionEnd(header)))
            names.append(entry.key);
    }
    return names;
}

QStringList IniFile::ReadSectionValues(const QString& section) const {
    QStringList pairs;
    const int header = findSection(section);
    if (header >= 0) {
        for (const KeyLine& entry : distinctKeys(lines_, header + 1, sectionEnd(header)))
            pairs.append(entry.key + u'=' + entry.value);
    }
    return pairs;
}

QStringList IniFile::ReadSections() const {
    QStringList names;
    for (const QString& line : lines_) {
        const std::optional<QString> name = sectionName(line);
        // Sections that differ only in case are listed once, in the spelling that comes first.
        if (name && !names.contains(*name, Qt::CaseInsensitive))
            names.append(*name);
    }
    return names;
}

bool IniFile::SectionExists(const QString& section) const {
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    requireStorable(fileName_, section, key, value);
    // Writing over a file that could not be read would lose its other entries.
    if (!load())
        throw EOutOfResources(QStringLiteral("Cannot read the file %1 to write to it.")
                                  .arg(QDir::toNativeSeparators(fileName_)));
    // Searched only after load(), since positions from the earlier lines may no longer fit.
    int header = findSection(section);
    if (header < 0) {
        lines_.append(u'[' + section.trimmed() + u']');
        header = int(lines_.size()) - 1;
    }
    const int existing = findKey(header, key);
    if (existing >= 0) {
        // Keeps the key's spelling from the file; blanks around the "=" are dropped.
        lines_[existing] = keyLine(lines_[existing])->key + u'=' + value;
    } else {
        int at = sectionEnd(header);
        // Steps back over blank lines so the new key joins the section's other lines. With a
        // header at 0, a key at 1, a blank at 2 and the next header at 3, the key goes in at 2 and
        // the blank still separates the sections. The test against header keeps it below its own
        // header.
        while (at - 1 > header && lines_[at - 1].trimmed().isEmpty())
            --at;
        lines_.insert(at, key.trimmed() + u'=' + value);
    }
    save();
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    load();
    const int header = findSection(section);
    const int line = header < 0 ? -1 : findKey(header, key);
    if (line < 0)
        return;
    // Only the first occurrence goes; a later duplicate in the section then becomes the one that
    // is read.
    lines_.removeAt(line);
    save();
}

void IniFile::EraseSection(const QString& section) {
    load();
    const int header = findSection(section);
    if (header < 0)
        return;
    // Takes the header and everything up to the next one, comments and blank lines included: a
    // header at 2 with its end at 5 removes three lines.
    lines_.remove(header, sectionEnd(header) - header);
    save();
}

bool IniFile::load() {
    // Cleared first, so a file that is missing or cannot be opened leaves no old lines behind.
    lines_.clear();
    QFile file(fileName_);
    // A missing file counts as success, which lets WriteString() go on and create it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines_ = splitLines(decode(file.readAll()));
    return true;
}

void IniFile::save() const {
    const QString nativeName = QDir::toNativeSeparators(fileName_);
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (!ForceDirectories(folder))
        throw EOutOfResources(QStringLiteral("Cannot create the folder %1 for the file %2.")
                                  .arg(QDir::toNativeSeparators(folder), nativeName));
    QByteArray bytes;
    // Ends each line with a line feed, the last one too; splitLines() drops the empty piece this
    // leaves, so repeated saves add no blank lines.
    for (const QString& line : lines_)
        bytes += line.toUtf8() + '\n';
    // QSaveFile writes to a temporary file and replaces the real one only in commit(). The tests
    // run in order, so a failed or short write never reaches commit() and the old file stays as it
    // was.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EOutOfResources(
            QStringLiteral("Cannot write the file %1: %2.").arg(nativeName, file.errorString()));
}

int IniFile::findSection(const QString& section) const {
    const QString wanted = section.trimmed();
    for (int i = 0; i < lines_.size(); ++i) {
        const std::optional<QString> name = sectionName(lines_[i]);
        if (name && sameName(*name, wanted))
            return i;
    }
    return -1;
}

// Any header ends the section, even one that repeats its name; the last section runs to the end of
// the lines.
int IniFile::sectionEnd(int header) const {
    for (int i = header + 1; i < lines_.size(); ++i) {
        if (sectionName(lines_[i]))
            return i;
    }
    return int(lines_.size());
}

// Needs a real header position. Given -1 it would search the lines above the first header, so
// callers check findSection() first.
int IniFile::findKey(int header, const QString& key) const {
    const QString wanted = key.trimmed();
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const std::optional<KeyLine> entry = keyLine(lines_[i]);
        if (entry && sameName(entry->key, wanted))
            return i;
    }
    return -1;
}

} // namespace cnm
