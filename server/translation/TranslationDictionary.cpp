#include "server/translation/TranslationDictionary.h"

#include "platform/Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cnm::server {
namespace {

QSqlQuery select(Database& database, const QString& sql, const QVariantList& values) {
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw EDatabaseError(query.lastError().text());
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values[i]);
    if (!query.exec())
        throw EDatabaseError(query.lastError().text());
    return query;
}

std::optional<brelt::DictionaryMode> modeOf(int stored) {
    for (brelt::DictionaryMode mode : brelt::DictionaryModes)
        if (int(mode) == stored)
            return mode;
    return std::nullopt;
}

} // namespace

QString dictionaryKey(const QString& text) {
    return text.trimmed().toUpper();
}

QList<DictionaryEntry> TranslationDictionary::entries(const QString& program, int language) {
    QSqlQuery query = select(database_,
                             QStringLiteral("SELECT MOD_TRAD, TXT_ORIG, TXT_TRAD FROM ZV_DICCI "
                                            "WHERE UPPER(COD_PROG) = ? AND COD_LANG = ? "
                                            "ORDER BY MOD_TRAD, TXT_ORIG"),
                             {program.trimmed().toUpper(), language});
    QList<DictionaryEntry> found;
    while (query.next())
        if (const auto mode = modeOf(query.value(0).toInt())) // other modes mean nothing here
            found.append({*mode, query.value(1).toString(), query.value(2).toString()});
    return found;
}

QHash<QString, QString> TranslationDictionary::plainTexts(const QString& program, int language) {
    QSqlQuery query =
        select(database_,
               QStringLiteral("SELECT TXT_ORIG, TXT_TRAD FROM ZV_DICCI "
                              "WHERE UPPER(COD_PROG) = ? AND COD_LANG = ? "
                              "AND MOD_TRAD = ? ORDER BY TXT_ORIG"),
               {program.trimmed().toUpper(), language, int(brelt::DictionaryMode::Texto)});
    QHash<QString, QString> translations;
    while (query.next())
        translations.insert(dictionaryKey(query.value(0).toString()),
                            query.value(1).toString().trimmed());
    return translations;
}

std::optional<QString> TranslationDictionary::plainTextOfAnyProgram(const QString& text,
                                                                    int language) {
    // Keys compare in C++: SQL UPPER does not upper-case accented letters on every engine.
    QSqlQuery query = select(database_,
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
