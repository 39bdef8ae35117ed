// The network server's translation service: served beside the application server on its own
// address, and stopped with it.
#include "remote/BRELTClientObject.h"
#include "tests/server/network/DemoServerTest.h"

#include <QTcpServer>

namespace cnm::test {
namespace {

// Lets the system pick a port and gives it back when the probe is destroyed on return, so that the
// server can bind it. A result of 0 means that no port was found, which the test checks first.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

class TranslationListenTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--translation-listen"),
                QStringLiteral("127.0.0.1:%1").arg(translationPort)};
    }

    // Asks with a new client object each time and returns its status; the content is checked only
    // on status 0, when there is a dictionary to look at.
    int dictionaryStatus(QString& error) const {
        TBRELTClientObject service;
        service.URL = QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(translationPort);
        Variant dictionary;
        const int status =
            service.Especificacion(VarArrayOf({2, QStringLiteral("ZNmRuvel")}), dictionary, error);
        if (status == 0) {
            EXPECT_TRUE(dictionary[0].toString().contains(QStringLiteral("\"campo\"")));
        }
        return status;
    }

    // Fixed once per test object, so the server's argument and the client's URL name the same
    // port.
    const quint16 translationPort = freePort();
};

TEST_P(TranslationListenTest, ServesTheDictionaryUntilTheServerStops) {
    ASSERT_NE(translationPort, 0);
    QString error;
    EXPECT_EQ(dictionaryStatus(error), 0) << error.toStdString();
    EXPECT_TRUE(server.log().contains(QStringLiteral("translation service on 127.0.0.1")));

    EXPECT_EQ(server.terminate(), 0) << server.log().toStdString();
    // The same request to the same port now gives status 1, which shows that the service ended
    // together with the server process.
    EXPECT_EQ(dictionaryStatus(error), 1);
}

CNM_FOR_BOTH_ENGINES(TranslationListenTest);

} // namespace
} // namespace cnm::test
