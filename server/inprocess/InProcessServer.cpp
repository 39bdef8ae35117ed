/*
 * Runs the embedded server behind C entry points, handing the caller ownership of server and
 * sessions as raw pointers.
 */
#include "contract/InProcessServer.h"

#include "server/EmbeddedServer.h"

using cnm::server::EmbeddedServer;

extern "C" {

void* CnmInProcessServerOpen() {
    return new EmbeddedServer;
}

cnm::AppServer* CnmInProcessServerSession(void* server) {
    return static_cast<EmbeddedServer*>(server)->newSession().release();
}

void CnmInProcessServerClose(void* server) {
    delete static_cast<EmbeddedServer*>(server);
}
}
