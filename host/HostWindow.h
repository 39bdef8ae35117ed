#pragma once

#include "host/HostOptions.h"

#include <QLibrary>
#include <QMainWindow>

namespace cnm {

// The host's main window: loads the module, enters it with the session and embeds the window
// it returns; forwards resizes and unloads the module when closed.
class HostWindow : public QMainWindow {
public:
    explicit HostWindow(const HostOptions& options);
    ~HostWindow() override;

    // Loads and enters the module; raises Exception with the reason when that fails.
    void start();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QFunctionPointer resolve(const char* name);
    void unload();

    HostOptions options_;
    QLibrary module_;
    QWidget* moduleWindow_ = nullptr;
};

} // namespace cnm
