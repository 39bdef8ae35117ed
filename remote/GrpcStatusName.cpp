/*
 * Turns a gRPC status code into its name through a table indexed by the code's own number, with a
 * numbered text for codes outside it.
 */
#include "remote/GrpcStatusName.h"

#include <iterator>

namespace cnm {

QString statusCodeName(grpc::StatusCode code) {
    // The position is the code, so the entries must stay in numeric order without gaps: OK is 0,
    // RESOURCE_EXHAUSTED 8, UNAUTHENTICATED 16.
    static const char* const names[] = {"OK",
                                        "CANCELLED",
                                        "UNKNOWN",
                                        "INVALID_ARGUMENT",
                                        "DEADLINE_EXCEEDED",
                                        "NOT_FOUND",
                                        "ALREADY_EXISTS",
                                        "PERMISSION_DENIED",
                                        "RESOURCE_EXHAUSTED",
                                        "FAILED_PRECONDITION",
                                        "ABORTED",
                                        "OUT_OF_RANGE",
                                        "UNIMPLEMENTED",
                                        "INTERNAL",
                                        "UNAVAILABLE",
                                        "DATA_LOSS",
                                        "UNAUTHENTICATED"};
    // A negative code turns into a huge unsigned index, so the single comparison below catches
    // both ends. Code 17 gives "status 17".
    const auto index = static_cast<std::size_t>(code);
    return index < std::size(names) ? QString::fromLatin1(names[index])
                                    : QStringLiteral("status %1").arg(index);
}

} // namespace cnm
