#pragma once

#include <QString>
#include <QTemporaryDir>

namespace cnm::test {

// A base folder of its own for the suite's files while the object lives: the in-process server
// makes a fresh demo database there (or opens the database given), and passwords are hashed
// the fast way. Afterwards the module's server classes are forgotten, so that the next server
// opens again on its own folder.
class DemoHome {
public:
    explicit DemoHome(const QString& databaseUrl = {});
    ~DemoHome();
    DemoHome(const DemoHome&) = delete;
    DemoHome& operator=(const DemoHome&) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace cnm::test
