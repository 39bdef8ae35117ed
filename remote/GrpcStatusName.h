#pragma once

#include <QString>
#include <grpcpp/support/status_code_enum.h>

namespace cnm {

// The name gRPC gives a status code ("RESOURCE_EXHAUSTED"), for messages and logs.
QString statusCodeName(grpc::StatusCode code);

} // namespace cnm
