#pragma once

#include "server/translation/TranslationDictionary.h"

#include <QList>
#include <QStringView>

namespace cnm::server {

// The demo dictionary: the captions of the PTU program in English.
inline constexpr QStringView DemoDictionaryProgram = u"ZNmRuvel";
inline constexpr int DemoDictionaryLanguage = 2; // English

// Plain texts of the PTU form and its master form, field names of its datasets (field mode)
// and a few labels of configured controls (label mode).
QList<DictionaryEntry> demoEnglishDictionary();

} // namespace cnm::server
