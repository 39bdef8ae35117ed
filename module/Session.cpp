/*
 * Keeps the values of the host's session in module-wide strings. StoreSession copies the arguments
 * in, reduces the filter to one clause, splits the version text and takes the server identities
 * from the contract's constants. The strings then stay readable until ClearSession empties them,
 * which an object with static lifetime does at unload. A second StoreSession replaces every value
 * of the first.
 */
#include "module/Session.h"

#include <QStringList>

namespace cnm {

QString SessionConnectionKind;
QString SessionLoginKey;
QString SessionServerComputer;
QString SessionUserCode;
QString SessionPassword;
QString SessionUserRights;
QString SessionFilter;
QString SessionClientVersion;
QString SessionClientDate;

QString ServerClassicGUID;
QString ServerClassicProgID;
QString ServerManagedGUID;
QString ServerManagedProgID;
QString ServerPublicKeyToken;

namespace {

// Clears the session when the library is unloaded.
struct SessionFinalisation {
    // Objects of one source file are destroyed in the reverse order of their definition, so this
    // one, defined below the session strings, runs while they still exist. Moved above them, it
    // would clear strings already destroyed.
    ~SessionFinalisation() { ClearSession(); }
} sessionFinalisation;

// Tabs, line breaks and other control characters count as blanks too, since they sort below the
// space. Gives -1 when the text holds no blank.
int firstBlank(const QString& text) {
    for (int i = 0; i < text.size(); ++i)
        if (text[i] <= u' ')
            return i;
    return -1;
}

QStringList filterParts(const QString& text) {
    QStringList parts;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        QString part;
        if (rest.startsWith(u'"')) {
            int close = rest.indexOf(u'"', 1);
            // An unclosed quote takes the rest of the text.
            part = (close < 0 ? rest.mid(1) : rest.mid(1, close - 1)).trimmed();
            rest = close < 0 ? QString() : rest.mid(close + 1).trimmed();
        } else {
            int blank = firstBlank(rest);
            QString word = blank < 0 ? rest : rest.left(blank);
            part = word;
            part.remove(u'"');
            int at = rest.indexOf(part);
            // A word that lost its quotes may no longer occur as such: drop the word itself,
            // so that the loop always moves on.
            if (at >= 0)
                rest.remove(at, part.size());
            else
                rest.remove(0, word.size());
            rest = rest.trimmed();
        }
        parts.append(part);
    }
    return parts;
}

} // namespace

QString SplitSessionFilter(const QString& text) {
    QStringList parts = filterParts(text);
    QString filter;
    // Walking backwards and overwriting lets the match nearest the start win: "AND A=1" followed
    // by "and B=2", both quoted, gives AND A=1.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].toUpper().startsWith(QStringLiteral("AND"))) {
            filter = parts[i];
            parts.removeAt(i);
        }
    }
    return filter;
}

void StoreSession(const SessionArguments& arguments) {
    SessionServerComputer = arguments.serverComputer;
    SessionUserCode = arguments.userCode;
    SessionPassword = arguments.password;
    SessionUserRights = arguments.userRights;
    SessionFilter = arguments.filter;
    SessionLoginKey = arguments.loginKey;
    if (!SessionFilter.trimmed().isEmpty())
        SessionFilter = SplitSessionFilter(SessionFilter);
    SessionConnectionKind = arguments.connectionKind;

    ServerClassicGUID = QString::fromUtf16(ModuleClassicGUID);
    ServerClassicProgID = QString::fromUtf16(ModuleClassicProgID);
    ServerManagedGUID = QString::fromUtf16(ModuleManagedGUID);
    ServerManagedProgID = QString::fromUtf16(ModuleManagedProgID);
    ServerPublicKeyToken = QString::fromUtf16(ModulePublicKeyToken);

    // Without a ";" the whole text is the version and the date stays empty.
    const QStringList versionParts = arguments.versionAndDate.split(u';');
    // "7.1;beta;x" gives the version 7.1 and the date beta; anything after a second ";" is
    // dropped.
    SessionClientVersion = versionParts.value(0);
    SessionClientDate = versionParts.value(1);
}

void ClearSession() {
    // A session string added above must join this list as well, or it keeps its value after
    // clearing.
    for (QString* value :
         {&SessionConnectionKind, &SessionLoginKey, &SessionServerComputer, &SessionUserCode,
          &SessionPassword, &SessionUserRights, &SessionFilter, &SessionClientVersion,
          &SessionClientDate, &ServerClassicGUID, &ServerClassicProgID, &ServerManagedGUID,
          &ServerManagedProgID, &ServerPublicKeyToken})
        value->clear();
}

} // namespace cnm
