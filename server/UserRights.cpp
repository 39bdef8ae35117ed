/*
 * Turns a user's stored type and flags into nine effective "S" or "N" flags once, at construction;
 * the later questions only read that result.
 */
#include "server/UserRights.h"

namespace cnm::server {

UserRights::UserRights(QChar type, const QString& storedFlags) : type_(type.toUpper()) {
    // Gives exactly FlagCount characters: " sn" becomes "SNNNNNNNN" and longer text is cut. The
    // indexing by Flag relies on this length.
    QString flags = storedFlags.trimmed().toUpper().leftJustified(FlagCount, u'N', true);
    for (QChar& flag : flags)
        if (flag != u'S')
            flag = u'N';
    auto set = [&flags](int from, int to, QChar value) {
        for (int i = from; i <= to; ++i)
            flags[i] = value;
    };
    if (type_ == u'D') {
        set(Edit, Print, u'S');
    } else if (type_ == u'A') {
        set(Edit, Delete, u'N');
        set(Query, Print, u'S');
        set(UpdateRecordLog, DeleteGeneralLog, u'N');
    } else if (type_ != u'C') {
        // An unknown type falls back to "C" with no rights at all, whatever flags were stored.
        type_ = u'C';
        flags.fill(u'N');
    }
    flags_ = flags;
}

bool UserRights::allows(Flag flag) const {
    // Without the query right the client treats editing and printing as refused too.
    if ((flag == Edit || flag == Print) && flags_[Query] != u'S')
        return false;
    return flags_[flag] == u'S';
}

QString UserRights::rightsString(int company) const {
    return QString::number(company) + type_ + flags_;
}

} // namespace cnm::server
