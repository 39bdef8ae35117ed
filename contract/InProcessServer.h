#pragma once

// The entry points of the in-process server library. The client's class registry loads it by
// name, from the folder of the client's own libraries, when one of its classes is first asked
// for; the client therefore links no server code. Both sides are built together, so C++ types
// and exceptions (cnm::Exception) cross this boundary.

namespace cnm {
class AppServer;

// The file the registry loads: lib<name>.so beside the client's libraries.
inline constexpr char InProcessServerLibrary[] = "cnmruvel_inprocess";
} // namespace cnm

extern "C" {

// A server of this process, whose database opens with its first session.
void* CnmInProcessServerOpen();
// A new session of that server, owned by the caller. Raises cnm::Exception when the database
// cannot be opened.
cnm::AppServer* CnmInProcessServerSession(void* server);
// Drops the server; sessions still open keep its database until they end.
void CnmInProcessServerClose(void* server);
}
