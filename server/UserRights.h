#pragma once

#include <QChar>
#include <QString>

namespace cnm::server {

// The nine permission flags of a user as the client applies them: type "C" takes its flags as
// stored, "D" may always edit, insert, delete, query and print, an auditor ("A") may only query
// and print.
class UserRights {
public:
    enum Flag {
        Edit = 0,
        Insert,
        Delete,
        Query,
        Print,
        UpdateRecordLog,
        UpdateGeneralLog,
        DeleteRecordLog,
        DeleteGeneralLog,
        FlagCount
    };

    UserRights() = default;
    UserRights(QChar type, const QString& storedFlags);

    QChar type() const { return type_; }
    bool allows(Flag flag) const;
    // The nine flags after the type's rules, "S" or "N" each.
    QString flags() const { return flags_; }
    // Company + type + flags, as the client reads it.
    QString rightsString(int company) const;

    bool operator==(const UserRights&) const = default;

private:
    QChar type_ = u'C';
    QString flags_ = QStringLiteral("NNNNNNNNN");
};

} // namespace cnm::server
