#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

namespace cnm::test {

// A program of the test's own that writes down the arguments it is started with.
class ArgumentRecorder {
public:
    ArgumentRecorder();

    QString program() const;
    // The arguments of its start, once it wrote them down; nothing when it did not start
    // within a few seconds.
    std::optional<QStringList> arguments() const;
    bool started() const;

private:
    QString recordPath() const;

    QTemporaryDir folder_;
};

// A runtime folder of the test's own for the parameters library, for the test's duration.
class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder();
    ~PrivateRuntimeFolder();

    // What the library keeps, as it is stored; nothing when it kept nothing.
    std::optional<QString> keptText() const;

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

// Receives the web addresses the desktop is asked to open, instead of a browser.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    OpenedAddresses();
    ~OpenedAddresses() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace cnm::test
