#pragma once

#include "components/QbeCondition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace cnm {

// Saved query by example files: one folder per form, one "SQLnnn.kqb" INI file per query,
// holding the rows' expressions (section "SQL", keyed by field reference) and the order
// entries (section "ORDER", keyed by position).

// The form's folder under the suite's "Consultas" folder.
QString qbeQueryFolder(const QString& formClassName);

// The saved queries of a folder, by name without ".kqb", in name order.
QStringList qbeQueryNames(const QString& folder);

// "SQL" and the next number above every saved query's, so that no saved query is overwritten.
QString nextQbeQueryName(const QStringList& names);

QString qbeQueryFileName(const QString& folder, const QString& name);

void writeQbeQuery(const QString& fileName, const QList<QbeFieldEntry>& entries,
                   const QStringList& orderEntries);

// Loads a saved query into the current rows: expressions only for fields that are still
// offered (all others are cleared), order entries only on such fields. Anything else in the
// file is ignored.
void readQbeQuery(const QString& fileName, QList<QbeFieldEntry>& entries,
                  QStringList& orderEntries);

} // namespace cnm
