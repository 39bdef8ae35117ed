// Clients that take what the server offers and give nothing back: calls whose replies are never
// read, and sessions that are never used, do not keep the server from the other clients.
#include "tests/server/network/DemoServerTest.h"
#include "tests/server/network/NetworkClient.h"
#include "tests/server/network/RuvelEdits.h"

#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cnm::test {
namespace {

// An HTTP/2 connection that sends gRPC calls and never reads a byte of what comes back: it
// announces a flow-control window of 0, so the server can send no reply data at all.
class StalledReader {
public:
    explicit StalledReader(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        send("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
        // SETTINGS: SETTINGS_INITIAL_WINDOW_SIZE (4) = 0.
        frame(0x4, 0, 0, std::string("\x00\x04\x00\x00\x00\x00", 6));
    }
    ~StalledReader() { ::close(socket_); }
    StalledReader(const StalledReader&) = delete;
    StalledReader& operator=(const StalledReader&) = delete;

    bool connected() const { return connected_; }

    // Starts GetRecords of every row of the provider, in a stream of its own.
    void startRead(const std::string& session, const QString& provider) {
        cnmruvel::wire::GetRecordsRequest request;
        request.set_provider(provider.toStdString());
        request.set_max_rows(-1);
        std::string headers;
        headers += '\x83';                                                 // :method POST
        headers += '\x86';                                                 // :scheme http
        literal(headers, 4, "/cnmruvel.wire.AppServerService/GetRecords"); // :path
        literal(headers, 1, "127.0.0.1");                                  // :authority
        literal(headers, 31, "application/grpc");                          // content-type
        literal(headers, "te", "trailers");
        literal(headers, "cnm-session", session);
        frame(0x1, 0x4, stream_, headers); // HEADERS, END_HEADERS

        const std::string body = request.SerializeAsString();
        std::string message(5, '\0');
        const auto size = static_cast<uint32_t>(body.size());
        for (int i = 0; i < 4; ++i)
            message[1 + i] = static_cast<char>(size >> (8 * (3 - i)));
        frame(0x0, 0x1, stream_, message + body); // DATA, END_STREAM
        stream_ += 2;
    }

private:
    void send(const std::string& bytes) {
        if (::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size()))
            connected_ = false;
    }
    void frame(uint8_t type, uint8_t flags, uint32_t stream, const std::string& payload) {
        std::string header(9, '\0');
        const auto length = static_cast<uint32_t>(payload.size());
        header[0] = static_cast<char>(length >> 16);
        header[1] = static_cast<char>(length >> 8);
        header[2] = static_cast<char>(length);
        header[3] = static_cast<char>(type);
        header[4] = static_cast<char>(flags);
        for (int i = 0; i < 4; ++i)
            header[5 + i] = static_cast<char>(stream >> (8 * (3 - i)));
        send(header + payload);
    }
    // HPACK literals without indexing, short enough for one-byte lengths and indexes.
    static void literal(std::string& block, int nameIndex, const std::string& value) {
        if (nameIndex < 15) {
            block += static_cast<char>(nameIndex);
        } else {
            block += '\x0f';
            block += static_cast<char>(nameIndex - 15);
        }
        block += static_cast<char>(value.size());
        block += value;
    }
    static void literal(std::string& block, const std::string& name, const std::string& value) {
        block += '\0';
        block += static_cast<char>(name.size());
        block += name;
        block += static_cast<char>(value.size());
        block += value;
    }

    int socket_ = -1;
    bool connected_ = false;
    uint32_t stream_ = 1;
};

class StalledReaderTest : public DemoServerTest {
protected:
    QStringList serverArguments() const override {
        return {QStringLiteral("--workers"), QStringLiteral("2")};
    }
};

// How many reads of the provider the server's call log shows.
int readsLogged(const ServerProcess& server) {
    return static_cast<int>(server.log().count(QStringLiteral("GetRecords \"DtsPNmRuvel\"")));
}

TEST_P(StalledReaderTest, RepliesNobodyReadsHoldNoWorker) {
    // More calls than workers, each reply too large to leave before its client reads.
    constexpr int connections = 4;
    constexpr int callsEach = 4;
    RawClient hostile(plainChannel(server.port()));
    std::vector<std::unique_ptr<StalledReader>> readers;
    for (int connection = 0; connection < connections; ++connection) {
        const std::string session = hostile.openLoggedIn();
        readers.push_back(std::make_unique<StalledReader>(server.port()));
        ASSERT_TRUE(readers.back()->connected());
        for (int call = 0; call < callsEach; ++call)
            readers.back()->startRead(session, ruvelProvider);
    }
    for (int wait = 0; wait < 600 && readsLogged(server) < connections * callsEach; ++wait)
        QThread::msleep(50);
    ASSERT_EQ(readsLogged(server), connections * callsEach) << server.log().toStdString();

    // Every one of those replies is stuck, and another clerk is served all the same.
    auto clerk = loggedInSession(server.port());
    for (int read = 0; read < 20; ++read)
        EXPECT_EQ(clerk->GetRecords(ruvelProvider, {}, {}, 10).rows.size(), 10);
    EXPECT_FALSE(clerk->BuscarFechaServidor().isEmptyOrNull());
}

CNM_FOR_BOTH_ENGINES(StalledReaderTest);

} // namespace
} // namespace cnm::test
