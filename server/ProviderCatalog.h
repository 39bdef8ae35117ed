#pragma once

#include <QList>
#include <QString>

namespace cnm::server {

// A dataset provider of the server: what it reads when the client sends no statement of its
// own, and where its updates go.
struct ProviderDef {
    QString name;
    QString statement;               // the provider's own statement; empty when it has none
    QString table;                   // the table its updates go to; empty: see tableOfCommandText
    bool acceptsCommandText = false; // clients may send a statement of their own
    bool tableOfCommandText = false; // updates go to the single table of the client's statement

    bool readOnly() const { return table.isEmpty() && !tableOfCommandText; }
};

const QList<ProviderDef>& providerCatalogue();
const ProviderDef* findProvider(const QString& name); // case-insensitive; null if absent

} // namespace cnm::server
