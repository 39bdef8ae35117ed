/*
 * Runs the server program with --init-db and --demo on the given database and files folder, and
 * reports a test failure with the returned text unless it is empty.
 */
#include "tests/server/network/ServerProcess.h"

#include <gtest/gtest.h>

namespace cnm::test {

void prepareDemoDatabase(const QString& databaseUrl, const QString& filesFolder) {
    const QString failure = runServerProgram({QStringLiteral("--init-db"), QStringLiteral("--demo"),
                                              QStringLiteral("--db"), databaseUrl,
                                              QStringLiteral("--files"), filesFolder});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
}

} // namespace cnm::test
