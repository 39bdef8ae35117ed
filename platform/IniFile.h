#pragma once

#include <QString>
#include <QStringList>

namespace cnm {

// An INI file with Windows profile semantics: section and key names are compared without
// regard to case, the first occurrence of a section or key wins, values are taken as they stand
// (no quoting, no escaping; blanks around names and values are dropped), and lines that are
// neither a section, a key=value pair nor blank are kept but never read. CR LF and LF line ends
// and a UTF-8 byte-order mark are accepted; the file is written in UTF-8 with LF.
//
// Every write goes to the file at once, like the suite's profile calls. The file is read when the
// object is made and read again before each write, so that what another object wrote is kept. A
// missing or unreadable file reads as empty; a missing one is created on the first write (with its
// folder). A file that is not valid UTF-8 is read as Latin-1 rather than losing its accents.
class IniFile {
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // Key names of a section, in file order, each once.
    QStringList ReadSection(const QString& section) const;
    // "key=value" for each key of a section, in file order, each once.
    QStringList ReadSectionValues(const QString& section) const;
    QStringList ReadSections() const;
    // True when the section holds at least one key, as in the suite (a bare header does not count).
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    // Raise EOutOfResources with the file name when the file cannot be read back or written, and
    // EConvertError for a name or value that would not read back as written: a line break, an
    // empty key, a key with "=" or starting with ";" or "[", a section name with "]".
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);

private:
    bool load(); // false when the file exists but cannot be read
    void save() const;
    int findSection(const QString& section) const; // index of its header line, or -1
    int sectionEnd(int header) const;              // index past its last line
    int findKey(int header, const QString& key) const;

    QString fileName_;
    QStringList lines_;
};

} // namespace cnm
