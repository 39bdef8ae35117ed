#include "platform/Exceptions.h"

namespace cnm {

Exception::Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

void Exception::setMessage(QString message) {
    message_ = std::move(message);
    utf8_ = message_.toUtf8();
}

void Abort() {
    throw EAbort();
}

} // namespace cnm
