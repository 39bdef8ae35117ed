#pragma once

#include "ptu/FrmNmRuvel.h"
#include "tests/support/DemoHome.h"
#include "tests/support/ScopedSetting.h"

#include <QString>

namespace cnm {
class SClientDataSet;
class TDtmNmRuvel;
} // namespace cnm

namespace cnm::test {

// The module entered through its export, as the host enters it, on a fresh demo database of
// its own: the PTU form logged in as the user, on the rights company, at 1024 x 768. The
// user's local application data (signatures, the mailing log) is kept in the same folder.
class PtuModule {
public:
    explicit PtuModule(const QString& user = QStringLiteral("ADMIN"),
                       const QString& password = QStringLiteral("demo-admin"));
    ~PtuModule();
    PtuModule(const PtuModule&) = delete;
    PtuModule& operator=(const PtuModule&) = delete;

    // Enters the module again with another user, on the same database.
    void reenter(const QString& user, const QString& password);
    void unload();

    TFrmNmRuvel& form() const;
    SClientDataSet& records() const;
    QString baseFolder() const { return home_.path(); }

    // Queries every record of the selected company, as the query by example does with no
    // expression.
    void queryAll();
    // A statement's first value, read on a connection of the test's own as the demo
    // administrator, so that what the form's user may not see is seen too.
    static Variant serverValue(const QString& statement);

private:
    void enter(const QString& user, const QString& password);

    DemoHome home_;
    ScopedSetting localAppData_{"XDG_DATA_HOME", home_.path() + QStringLiteral("/local-share")};
};

} // namespace cnm::test
