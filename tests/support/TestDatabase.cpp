/*
 * Turns a refused database into a test failure; scratch_ then stays null and available() returns
 * false.
 */
#include "tests/support/TestDatabase.h"

#include "platform/Exceptions.h"

namespace cnm::test {

TestDatabase::TestDatabase(server::Engine engine) {
    try {
        scratch_ = std::make_unique<ScratchDatabase>(engine);
    } catch (const Exception& failure) {
        ADD_FAILURE() << failure.message().toStdString();
    }
}

} // namespace cnm::test
