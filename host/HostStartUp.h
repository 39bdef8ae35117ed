#pragma once

#include "host/HostOptions.h"
#include "host/HostWindow.h"
#include "host/LoginDialog.h"

#include <functional>

namespace cnm {

// Brings the module up behind the login dialog: the dialog, prefilled from the options, is
// offered until the module starts with the user, password and server it collected (the rest of
// the session comes from the options), or until the user cancels it. With skipLoginDialog and
// both a user and a password, the module starts at once.
class HostStartUp {
public:
    HostStartUp(const HostOptions& options, const QString& modulePath);

    // Shows the dialog, or starts the module at once, raising what HostWindow::start raises.
    void begin();
    // What the user sees in front: the dialog until the module runs, then the host window.
    QWidget& front();
    // Called each time the module has started and its window is shown.
    void setStarted(std::function<void()> started) { started_ = std::move(started); }

    HostWindow& window() { return window_; }
    LoginDialog& dialog() { return dialog_; }

private:
    std::optional<QString> attempt(const LoginFields& fields);
    void start(const SessionArguments& session);

    SessionArguments session_;
    bool skipLoginDialog_;
    HostWindow window_;
    LoginDialog dialog_;
    std::function<void()> started_;
};

} // namespace cnm
