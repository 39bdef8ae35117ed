/*
 * Keeps a query's expressions and order entries in an INI file and works out the folder and file
 * names for it. Writing empties both sections first, so that nothing of an earlier query stays
 * behind. Reading is led by the current rows: it fills those and then checks the order entries
 * against them, so a file cannot add a field.
 */
#include "components/QbeQueryFile.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QRegularExpression>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

constexpr auto sqlSection = "SQL"_L1;
constexpr auto orderSection = "ORDER"_L1;

// Nine digits at most keep the number, and the next one after it, within an int.
const QRegularExpression& savedName() {
    static const QRegularExpression name(u"^SQL(\\d{1,9})$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return name;
}

// Accepts the full reference or the part after its last dot, so "COD_EMPL" finds "E.COD_EMPL". The
// first match wins; null means that the field is not offered.
const QbeFieldEntry* entryFor(const QList<QbeFieldEntry>& entries, const QString& reference) {
    for (const QbeFieldEntry& entry : entries) {
        const QString name = entry.reference.section(u'.', -1);
        if (entry.reference.compare(reference, Qt::CaseInsensitive) == 0 ||
            name.compare(reference, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

QString qbeQueryFolder(const QString& formClassName) {
    return suitePath(u"c:\\Zuvera\\Consultas\\"_s + formClassName);
}

QStringList qbeQueryNames(const QString& folder) {
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({u"*.kqb"_s}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& file : files)
        names.append(file.chopped(4));
    return names;
}

QString nextQbeQueryName(const QStringList& names) {
    int highest = 0;
    for (const QString& name : names)
        if (const auto match = savedName().match(name); match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    // Gaps are not filled: SQL001 and SQL007 give SQL008. An empty list gives SQL001, and after
    // SQL999 the name grows to SQL1000.
    return u"SQL"_s + QString::number(highest + 1).rightJustified(3, u'0');
}

QString qbeQueryFileName(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name + u".kqb"_s);
}

void writeQbeQuery(const QString& fileName, const QList<QbeFieldEntry>& entries,
                   const QStringList& orderEntries) {
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    IniFile file(fileName);
    file.EraseSection(sqlSection);
    file.EraseSection(orderSection);
    static const QRegularExpression lineBreaks(u"[\\r\\n]+"_s);
    for (const QbeFieldEntry& entry : entries) {
        // An INI value ends with its line, so each run of line breaks becomes one blank.
        const QString expression = entry.expression.trimmed().replace(lineBreaks, u" "_s);
        if (!expression.isEmpty())
            file.WriteString(sqlSection, entry.reference, expression);
    }
    for (qsizetype i = 0; i < orderEntries.size(); ++i)
        file.WriteString(orderSection, QString::number(i), orderEntries[i]);
}

void readQbeQuery(const QString& fileName, QList<QbeFieldEntry>& entries,
                  QStringList& orderEntries) {
    const IniFile file(fileName);
    for (QbeFieldEntry& entry : entries)
        entry.expression = file.ReadString(sqlSection, entry.reference);
    orderEntries.clear();
    // The pattern spans the whole value and allows no blank in the reference: "COD_EMPL - ASC"
    // fits, "COD_EMPL, 2 - ASC" does not.
    static const QRegularExpression orderEntry(u"^(\\S+) - (ASC|DESC)$"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QString& key : file.ReadSection(orderSection)) {
        const QString value = file.ReadString(orderSection, key);
        const auto match = orderEntry.match(value);
        if (match.hasMatch() && entryFor(entries, match.captured(1)))
            orderEntries.append(value);
    }
}

} // namespace cnm
