#pragma once

#include <QList>
#include <QString>

namespace cnm::server {

// What a provider does with a statement the client sends of its own.
enum class CommandText : quint8 {
    Refused,
    Read,          // reads with it
    ReadAndUpdate, // reads with it, and its updates go to the statement's single table
};

// A dataset provider of the server: what it reads when the client sends no statement of its
// own, and where its updates go.
struct ProviderDef {
    QString name;
    QString statement; // the provider's own statement; empty when it has none
    QString table;     // the table its updates go to; empty: none, or see CommandText
    CommandText commandText = CommandText::Refused;

    bool acceptsCommandText() const { return commandText != CommandText::Refused; }
    bool updatesTableOfCommandText() const { return commandText == CommandText::ReadAndUpdate; }
    bool readOnly() const { return table.isEmpty() && !updatesTableOfCommandText(); }
};

const QList<ProviderDef>& providerCatalogue();
const ProviderDef* findProvider(const QString& name); // case-insensitive; null if absent

} // namespace cnm::server
