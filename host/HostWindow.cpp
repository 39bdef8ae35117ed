#include "host/HostWindow.h"

#include "contract/ModuleExports.h"
#include "platform/Exceptions.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace cnm {
namespace {

const char16_t* wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace

HostWindow::HostWindow(const QString& modulePath) : modulePath_(modulePath) {
    setWindowTitle(QStringLiteral("CNmRuvel"));
    resize(1024, 700);
    module_.setFileName(modulePath_);
}

HostWindow::~HostWindow() {
    unload();
}

QFunctionPointer HostWindow::resolve(const char* name) {
    QFunctionPointer function = module_.resolve(name);
    if (!function)
        throw Exception(QStringLiteral("The module %1 has no export %2")
                            .arg(module_.fileName(), QString::fromLatin1(name)));
    return function;
}

void HostWindow::start(const SessionArguments& session) {
    if (!module_.load()) {
        const QString reason = module_.errorString();
        // A failed load keeps the last name variant it tried: the next attempt starts afresh.
        module_.setFileName(modulePath_);
        throw Exception(QStringLiteral("Cannot load the module: %1").arg(reason));
    }
    auto enter = reinterpret_cast<decltype(&ZOpLoadDllW)>(resolve("ZOpLoadDllW"));
    auto leave = reinterpret_cast<decltype(&ZOpUnLoadDll)>(resolve("ZOpUnLoadDll"));
    try {
        embed(enter(nullptr, wide(session.connectionKind), wide(session.loginKey),
                    wide(session.serverComputer), wide(session.userCode), wide(session.password),
                    wide(session.userRights), wide(session.filter), wide(session.versionAndDate)));
    } catch (...) {
        // A refused entry may leave its data module, or even its window, behind.
        if (moduleWindow_ && centralWidget() == moduleWindow_)
            takeCentralWidget();
        moduleWindow_ = nullptr;
        setWindowTitle(QStringLiteral("CNmRuvel"));
        leave();
        throw;
    }
}

void HostWindow::embed(quintptr handle) {
    // The module lives in this process, so its window is one of our widgets.
    moduleWindow_ = QWidget::find(static_cast<WId>(handle));
    if (!moduleWindow_)
        throw Exception(QStringLiteral("The module returned an unknown window"));
    setWindowTitle(moduleWindow_->windowTitle());
    moduleWindow_->setWindowFlags(Qt::Widget);
    setCentralWidget(moduleWindow_);
    moduleWindow_->show();
}

void HostWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!moduleWindow_)
        return;
    auto resizeModule = reinterpret_cast<decltype(&CambiarTamano)>(resolve("CambiarTamano"));
    resizeModule(event->size().height(), event->size().width());
}

void HostWindow::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

void HostWindow::unload() {
    if (!moduleWindow_)
        return;
    // The module frees its window: take it out of ours first.
    takeCentralWidget();
    moduleWindow_ = nullptr;
    reinterpret_cast<decltype(&ZOpUnLoadDll)>(resolve("ZOpUnLoadDll"))();
}

} // namespace cnm
