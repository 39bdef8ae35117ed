#pragma once

#include <QString>

class QObject;

namespace cnm {

class ClientDataSet;

// The language start-up of a form. A form's translators are the module registry's
// ZLngDefiZuvera and the translation components the form holds of exactly that class.

// Reads the language of the user (or of the company) on the scratch dataset and, when it is
// another than the forms' own, fetches the program's dictionary from the translation service
// and gives it to the form's translators. Dataset errors propagate; a failing translation
// service leaves the captions as designed.
void loadDictionaryOfUser(const QObject& form, ClientDataSet& scratch, const QString& user,
                          const QString& program);
void loadDictionaryOfCompany(const QObject& form, ClientDataSet& scratch, qint16 company,
                             const QString& program);

// Translates a form or a data module with each of the form's translators in turn.
void translateWithTranslatorsOf(const QObject& form, QObject& target);

} // namespace cnm
