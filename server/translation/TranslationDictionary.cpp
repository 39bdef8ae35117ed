/*
 * Reads caption translations from ZV_DICCI, either for one program or across all of them. Each
 * method runs one query with bound values and copies the rows out. Lookups by text go through
 * dictionaryKey(), which must be applied to both the stored text and the text sought.
 */
#include "server/translation/TranslationDictionary.h"

#include "server/SqlQuery.h"

namespace cnm::server {
namespace {

// Turns a stored number into a mode only if it is a listed one, so a plain cast cannot bring in an
// unknown value.
std::optional<brelt::DictionaryMode> modeOf(int stored) {
    for (brelt::DictionaryMode mode : brelt::DictionaryModes)
        if (int(mode) == stored)
            return mode;
    return std::nullopt;
}

} // namespace

// For example, "  Save as " and "SAVE AS" give the same key. Only outer spaces go; inner ones
// still count.
QString dictionaryKey(const QString& text) {
    return text.trimmed().toUpper();
}

QList<DictionaryEntry> TranslationDictionary::entries(const QString& program, int language) {
    QSqlQuery query = runQuery(database_.connection(),
                               QStringLiteral("SELECT MOD_TRAD, TXT_ORIG, TXT_TRAD FROM ZV_DICCI "
                                              "WHERE UPPER(COD_PROG) = ? AND COD_LANG = ? "
                                              "ORDER BY MOD_TRAD, TXT_ORIG"),
                               {program.trimmed().toUpper(), language});
    // Texts are returned as stored, neither trimmed nor upper-cased, unlike in the two lookups
    // below.
    QList<DictionaryEntry> found;
    while (query.next())
        if (const auto mode = modeOf(query.value(0).toInt())) // other modes mean nothing here
            found.append({*mode, query.value(1).toString(), query.value(2).toString()});
    return found;
}

QHash<QString, QString> TranslationDictionary::plainTexts(const QString& program, int language) {
    QSqlQuery query =
        runQuery(database_.connection(),
                 QStringLiteral("SELECT TXT_ORIG, TXT_TRAD FROM ZV_DICCI "
                                "WHERE UPPER(COD_PROG) = ? AND COD_LANG = ? "
                                "AND MOD_TRAD = ? ORDER BY TXT_ORIG"),
                 {program.trimmed().toUpper(), language, int(brelt::DictionaryMode::Texto)});
    QHash<QString, QString> translations;
    // The query's order decides which of two rows with the same key is inserted last and so wins.
    while (query.next())
        translations.insert(dictionaryKey(query.value(0).toString()),
                            query.value(1).toString().trimmed());
    return translations;
}

// Reads the language's plain-text rows until one matches, so a text without a translation costs a
// pass over all of them. A matching row with a blank translation yields an empty string, not an
// absent result.
std::optional<QString> TranslationDictionary::plainTextOfAnyProgram(const QString& text,
                                                                    int language) {
    // Keys compare in C++: SQL UPPER does not upper-case accented letters on every engine.
    QSqlQuery query = runQuery(database_.connection(),
                               QStringLiteral("SELECT TXT_ORIG, TXT_TRAD FROM ZV_DICCI "
                                              "WHERE COD_LANG = ? AND MOD_TRAD = ? "
                                              "ORDER BY COD_PROG, TXT_ORIG"),
                               {language, int(brelt::DictionaryMode::Texto)});
    const QString key = dictionaryKey(text);
    while (query.next())
        if (dictionaryKey(query.value(0).toString()) == key)
            return query.value(1).toString().trimmed();
    return std::nullopt;
}

} // namespace cnm::server
