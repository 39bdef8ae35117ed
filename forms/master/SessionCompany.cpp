#include "forms/master/SessionCompany.h"

#include <QCoreApplication>
#include <QVariant>

#include <atomic>

namespace cnm {
namespace {
std::atomic<int> sessionCompany{0};
}

int SessionCompany() { return sessionCompany.load(); }

void setSessionCompany(int company) {
    sessionCompany.store(company);
    // Kept on the application object as well, where the suite's own code looks for it.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty("Tag", company);
}

} // namespace cnm
