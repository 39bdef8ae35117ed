#include "tests/components/RelatedProgramFixtures.h"

#include "plugins/ZOpParams.h"

#include <QDesktopServices>
#include <QFile>
#include <QTest>

namespace cnm::test {

ArgumentRecorder::ArgumentRecorder() {
    QFile script(program());
    script.open(QIODevice::WriteOnly);
    // Each argument NUL-terminated; the record appears whole or not at all.
    script.write("#!/bin/sh\n"
                 "record=\"$(dirname \"$0\")/arguments\"\n"
                 ": > \"$record.part\"\n"
                 "for argument in \"$@\"; do printf '%s\\0' \"$argument\" >> \"$record.part\"; "
                 "done\n"
                 "mv \"$record.part\" \"$record\"\n");
    // Closing writes out the buffered text, so the script is complete before anything starts it.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The blank in the name makes a caller that fails to quote the path show up.
QString ArgumentRecorder::program() const {
    return folder_.filePath(QStringLiteral("related program"));
}

QString ArgumentRecorder::recordPath() const {
    return folder_.filePath(QStringLiteral("arguments"));
}

bool ArgumentRecorder::started() const {
    return QFile::exists(recordPath());
}

// Waits up to five seconds while events keep running. No value means the program did not start; an
// empty list means it started without arguments.
std::optional<QStringList> ArgumentRecorder::arguments() const {
    if (!QTest::qWaitFor([this] { return started(); }, 5000))
        return std::nullopt;
    QFile record(recordPath());
    record.open(QIODevice::ReadOnly);
    QStringList arguments;
    for (const QByteArray& argument : record.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    // "a\0b\0" splits into a, b and an empty part. An empty record gives one empty part, so there
    // is always one to remove.
    arguments.removeLast(); // after the last terminator
    return arguments;
}

// The old value is read in the initialiser, before the body overwrites it.
PrivateRuntimeFolder::PrivateRuntimeFolder() : previous_(qgetenv("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", folder_.path().toLocal8Bit());
}

PrivateRuntimeFolder::~PrivateRuntimeFolder() {
    qputenv("XDG_RUNTIME_DIR", previous_);
}

// No value means that the file could not be opened, as when nothing was kept; an empty file gives
// an empty text.
std::optional<QString> PrivateRuntimeFolder::keptText() const {
    QFile kept(folder_.filePath(QStringLiteral(ZOP_PARAMS_FILE)));
    if (!kept.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(kept.readAll());
}

OpenedAddresses::OpenedAddresses() {
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
}

OpenedAddresses::~OpenedAddresses() {
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

} // namespace cnm::test
