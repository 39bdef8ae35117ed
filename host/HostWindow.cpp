#include "host/HostWindow.h"

#include "contract/ModuleExports.h"
#include "platform/Exceptions.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QWindow>

namespace cnm {
namespace {

const char16_t* wide(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Beside the host in the build tree; in the private library folder (CNM_INSTALLED_MODULE_FOLDER,
// relative to the host, from cmake/Install.cmake) once installed.
QString defaultModulePath() {
    const QDir hostFolder(QCoreApplication::applicationDirPath());
    const QString beside = hostFolder.filePath(QStringLiteral("libCNmRuvel.so"));
    const QString installed = QDir::cleanPath(
        hostFolder.filePath(QStringLiteral(CNM_INSTALLED_MODULE_FOLDER "/libCNmRuvel.so")));
    return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : installed;
}

} // namespace

HostWindow::HostWindow(const HostOptions& options) : options_(options) {
    setWindowTitle(QStringLiteral("CNmRuvel"));
    resize(1024, 700);
    module_.setFileName(options_.modulePath.isEmpty() ? defaultModulePath() : options_.modulePath);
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

void HostWindow::start() {
    if (!module_.load())
        throw Exception(QStringLiteral("Cannot load the module: %1").arg(module_.errorString()));
    auto enter = reinterpret_cast<decltype(&ZOpLoadDllW)>(resolve("ZOpLoadDllW"));
    const SessionArguments& o = options_.session;
    quintptr handle = enter(nullptr, wide(o.connectionKind), wide(o.loginKey),
                            wide(o.serverComputer), wide(o.userCode), wide(o.password),
                            wide(o.userRights), wide(o.filter), wide(o.versionAndDate));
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
