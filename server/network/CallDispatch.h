#pragma once

#include "contract/AppServer.h"
#include "platform/Exceptions.h"

#include <QList>
#include <QString>

namespace cnm::server::network {

// A method name the server does not have.
class UnknownMethodError : public Exception {
    using Exception::Exception;
};

// A known method called with the wrong number of arguments.
class ArgumentCountError : public Exception {
    using Exception::Exception;
};

// Calls the late-bound method `method` of `server` with `arguments` in the order the
// AppServer interface declares them, writes the by-reference ones back into `arguments` and
// returns the method's result (Empty for the procedures). Raises EVariantError for an argument
// that does not convert to its parameter's type.
Variant dispatchCall(AppServer& server, const QString& method, QList<Variant>& arguments);

} // namespace cnm::server::network
