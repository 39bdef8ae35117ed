#pragma once

#include "platform/Exceptions.h"

namespace cnm {

// A template that cannot be read, or an object whose expression cannot be parsed or
// evaluated. The message names the object and, where there is one, the expression, e.g.
// "Memo6: campo desconocido QryNmRuvel.\"XYZ\" en [QryNmRuvel.\"XYZ\"]".
class EReportError : public Exception {
    using Exception::Exception;
};

} // namespace cnm
