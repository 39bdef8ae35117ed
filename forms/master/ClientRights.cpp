/*
 * Turns the rights string of the login into permission flags and then into what the master form
 * shows and permits. parse applies the user type's rules once, so later questions only read the
 * finished flags. allows answers for one flag, and recordRights and effectsOf are built on it,
 * which keeps the navigator, the buttons and the read-only state in agreement.
 */
#include "forms/master/ClientRights.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

namespace cnm {

ClientRights ClientRights::parse(const QString& rightsString) {
    const qsizetype letterAt = rightsString.indexOf(QRegularExpression(QStringLiteral("[CDA]")));
    if (letterAt < 0)
        throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
    ClientRights rights;
    bool isNumber = false;
    rights.company = rightsString.left(letterAt).trimmed().toInt(&isNumber);
    if (!isNumber)
        rights.company = 0;
    rights.type = rightsString[letterAt];
    // mid returns fewer than nine characters when the string ends early. A "C" user then has
    // applied false, while "D" and "A" still apply because their rules replace the flags that
    // matter.
    const QString stored = rightsString.mid(letterAt + 1, flagCount);
    rights.applied = stored.size() == flagCount || rights.type != u'C';
    rights.flags.fill(u'N', flagCount);
    for (int i = 0; i < stored.size(); ++i)
        if (stored[i] == u'S')
            rights.flags[i] = u'S';
    const auto set = [&rights](int from, int to, QChar value) {
        // Flag numbers start at 1 and string positions at 0; both ends of the range are included.
        for (int flag = from; flag <= to; ++flag)
            rights.flags[flag - 1] = value;
    };
    // "12DNNNNNNNNN" gives company 12 and flags "SSSSSNNNN": the four log flags of a "D" user stay
    // as stored.
    if (rights.type == u'D') {
        set(Edit, Print, u'S');
    } else if (rights.type == u'A') {
        set(Edit, Delete, u'N');
        set(Query, Print, u'S');
        set(UpdateRecordLog, DeleteGeneralLog, u'N');
        rights.auditor = true;
    }
    return rights;
}

bool ClientRights::allows(int flagNumber) const {
    // The range is checked before applied, so 0 or 10 is refused even for rights that are not
    // applied.
    if (flagNumber < 1 || flagNumber > flagCount)
        return false;
    if (!applied)
        return true;
    // Without querying there is no record to edit or print.
    if ((flagNumber == Edit || flagNumber == Print) && flags[Query - 1] != u'S')
        return false;
    return flags[flagNumber - 1] == u'S';
}

UserRights ClientRights::recordRights() const {
    UserRights granted;
    granted.setFlag(UserRight::Edit, allows(Edit));
    granted.setFlag(UserRight::Insert, allows(Insert));
    granted.setFlag(UserRight::Delete, allows(Delete));
    granted.setFlag(UserRight::Query, allows(Query));
    return granted;
}

RightsEffects effectsOf(const ClientRights& rights) {
    RightsEffects effects;
    const UserRights granted = rights.recordRights();
    effects.hiddenButtons = TZNavegador::buttonsDeniedBy(granted);
    effects.autoEdit = rights.allows(ClientRights::Edit);
    // One of the three changing rights is enough to keep the dataset writable.
    effects.readOnly = !(granted & (UserRight::Edit | UserRight::Insert | UserRight::Delete));
    effects.queryByExample = rights.allows(ClientRights::Query);
    effects.printing = rights.allows(ClientRights::Print);
    effects.updateRecordLog = rights.allows(ClientRights::UpdateRecordLog);
    effects.updateGeneralLog = rights.allows(ClientRights::UpdateGeneralLog);
    effects.deleteRecordLog = rights.allows(ClientRights::DeleteRecordLog);
    effects.deleteGeneralLog = rights.allows(ClientRights::DeleteGeneralLog);
    effects.groupUpdate = effects.updateRecordLog || effects.updateGeneralLog;
    effects.groupDelete = effects.deleteRecordLog || effects.deleteGeneralLog;
    effects.recordPanelEnabled =
        rights.allows(ClientRights::Edit) || rights.allows(ClientRights::Insert);
    return effects;
}

} // namespace cnm
