#pragma once

#include "contract/BreltContract.h"
#include "server/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace cnm::server {

struct DictionaryEntry {
    brelt::DictionaryMode mode = brelt::DictionaryMode::Texto;
    QString original;
    QString translated;
};

// The key under which a text is looked up: trimmed and upper-cased, as the forms compare.
QString dictionaryKey(const QString& text);

// The captions dictionary of the table ZV_DICCI, read through the calling thread's connection
// with bound parameters. Program codes compare upper-cased. Raises EDatabaseError.
class TranslationDictionary {
public:
    explicit TranslationDictionary(Database& database) : database_(database) {}

    // Every translation of the program in the language, by mode and original text.
    QList<DictionaryEntry> entries(const QString& program, int language);
    // The plain-text ("texto") translations of the program in the language, by key; a later
    // row with the same key replaces an earlier one.
    QHash<QString, QString> plainTexts(const QString& program, int language);
    // The plain-text translation of `text` in the language from any program (the first program
    // in code order that has one).
    std::optional<QString> plainTextOfAnyProgram(const QString& text, int language);

private:
    Database& database_;
};

} // namespace cnm::server
