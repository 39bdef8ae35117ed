#pragma once

#include "contract/SessionArguments.h"

#include <QLibrary>
#include <QMainWindow>

namespace cnm {

// The host's main window: loads the module, enters it with the session and embeds the window
// it returns; forwards resizes and unloads the module when closed.
class HostWindow : public QMainWindow {
public:
    explicit HostWindow(const QString& modulePath);
    ~HostWindow() override;

    // Loads the module when it is not yet and enters it with the session. When that fails it
    // raises Exception with the reason, or lets the module's own error through, after the
    // module has freed what it had made, so that another session may be tried.
    void start(const SessionArguments& session);
    // The module's window, while the module runs.
    QWidget* moduleWindow() const { return moduleWindow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QFunctionPointer resolve(const char* name);
    void embed(quintptr handle);
    void unload();

    QString modulePath_;
    QLibrary module_;
    QWidget* moduleWindow_ = nullptr;
};

} // namespace cnm
