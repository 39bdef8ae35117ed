#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace cnm {

// Base of every error the suite raises: a user-facing message, usually Spanish.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& message() const noexcept { return message_; }
    void setMessage(QString message);
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A refusal that shows nothing: handlers raise it to cancel an operation silently.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

class EDatabaseError : public Exception {
    using Exception::Exception;
};

// A text that is not a number, date or other value of the expected kind.
class EConvertError : public Exception {
    using Exception::Exception;
};

class EVariantError : public Exception {
    using Exception::Exception;
};

// A variant that cannot be converted to the requested type.
class EVariantTypeCastError : public EVariantError {
    using EVariantError::EVariantError;
};

class EOutOfResources : public Exception {
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
    using Exception::Exception;
};

// A business error that the user can correct.
class ZuveraException : public Exception {
    using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

} // namespace cnm
