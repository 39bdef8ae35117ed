#include "bench/BenchLogin.h"

#include <stdexcept>

namespace cnm::bench {

void logIn(AppServer& server, const QString& user, const QString& password) {
    Variant login =
        VarArrayOf({QString(), user, password, QStringLiteral("C"), 1, QStringLiteral("ZNmRuvel"),
                    QStringLiteral("127.0.0.1"), QStringLiteral("DCOM")});
    Variant reply;
    QString error;
    if (server.ProgramLogin(login, reply, error) != 2)
        throw std::runtime_error(error.toStdString());
}

} // namespace cnm::bench
