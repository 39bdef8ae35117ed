#include "host/HostStartUp.h"

#include <exception>

namespace cnm {
namespace {

// The version text the dialog shows for the session's "version;date".
QString versionText(const QString& versionAndDate) {
    const QString version = versionAndDate.section(u';', 0, 0).trimmed();
    const QString date = versionAndDate.section(u';', 1, 1).trimmed();
    if (version.isEmpty())
        return {};
    return date.isEmpty() ? QStringLiteral("Versión %1").arg(version)
                          : QStringLiteral("Versión %1 (%2)").arg(version, date);
}

} // namespace

HostStartUp::HostStartUp(const HostOptions& options, const QString& modulePath)
    : session_(options.session), skipLoginDialog_(options.skipLoginDialog), window_(modulePath) {
    dialog_.setFields({session_.userCode, session_.password, session_.serverComputer});
    dialog_.setVersionText(versionText(session_.versionAndDate));
    dialog_.setAttempt([this](const LoginFields& fields) { return attempt(fields); });
    // Only a cancelled login ends the program, not the dialog giving way to the window.
    dialog_.setAttribute(Qt::WA_QuitOnClose, false);
}

void HostStartUp::begin() {
    if (skipLoginDialog_ && !session_.userCode.isEmpty() && !session_.password.isEmpty()) {
        start(session_);
        return;
    }
    dialog_.show();
}

QWidget& HostStartUp::front() {
    return window_.moduleWindow() ? static_cast<QWidget&>(window_) : dialog_;
}

std::optional<QString> HostStartUp::attempt(const LoginFields& fields) {
    SessionArguments session = session_;
    session.userCode = fields.user;
    session.password = fields.password;
    session.serverComputer = fields.server;
    try {
        start(session);
    } catch (const std::exception& refusal) {
        return QString::fromUtf8(refusal.what());
    }
    return std::nullopt;
}

void HostStartUp::start(const SessionArguments& session) {
    window_.start(session);
    // The module keeps its own copy of the password.
    session_.password.clear();
    // Shown before the dialog closes, so that the program always has a window.
    window_.show();
    if (started_)
        started_();
}

} // namespace cnm
