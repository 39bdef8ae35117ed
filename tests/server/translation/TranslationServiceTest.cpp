// The translation service at the HTTP and SOAP level: what it answers to requests the client
// object does not send, how it bounds slow and endless ones, and that it keeps serving after
// them.
#include "server/translation/TranslationService.h"

#include "contract/BreltContract.h"
#include "contract/SoapEnvelope.h"
#include "remote/BRELTClientObject.h"
#include "remote/SoapHttpClient.h"
#include "tests/server/translation/TranslationTestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace cnm::test {
namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// Runs each test against a demo service on the engine given as parameter. Requests come in two
// ways: especificacion() uses the real client object, while translateByApi() and the tests
// themselves build their own SOAP or HTTP.
class TranslationServiceTest : public testing::TestWithParam<server::Engine> {
protected:
    DemoTranslationServer service{GetParam()};

    void SetUp() override {
        // Comes before start(), so that nothing is started for an engine whose database is not
        // available.
        CNM_REQUIRE_DATABASE(service);
        service.start();
    }

    // The status is the client's, 0 for success; the dictionary comes back as JSON text in the
    // first element of the output array.
    int especificacion(const QString& program, QString& dictionary) {
        TBRELTClientObject client;
        client.URL = service.url();
        Variant out;
        QString error;
        const int status =
            client.Especificacion(VarArrayOf({Variant(2), Variant(program)}), out, error);
        dictionary = VarToStr(out[0]);
        return status;
    }

    // Writes the SOAP request by hand, which lets a test pass a target that is not a number. A
    // fault in the answer leaves readSoapBody as an exception and so fails the calling test.
    QString translateByApi(const QString& original, const QString& target) {
        soap::SoapBodyWriter request(brelt::ServiceNamespace, brelt::TranslateByAPI,
                                     {brelt::ServiceNamespace});
        request.addText(brelt::ServiceNamespace, brelt::Text, original);
        request.addText(brelt::ServiceNamespace, brelt::Source, QStringLiteral("0"));
        request.addText(brelt::ServiceNamespace, brelt::Target, target);
        const soap::SoapElement response = soap::readSoapBody(
            soap::postSoapRequest(service.url(), brelt::soapAction(brelt::TranslateByAPI),
                                  request.finish(), soap::SoapHttpSettings()));
        EXPECT_TRUE(response.is(brelt::ServiceNamespace, u"TranslateByAPIResponse"));
        return response.child(brelt::ServiceNamespace, u"TranslateByAPIResult").text;
    }
};

// The body is inserted as it stands, without escaping, so callers pass finished XML.
std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// A request the service answers with 200 when it is sent alone. The table below reuses it with one
// thing wrong around it, so that the status can only come from that one thing.
const std::string goodRequest =
    envelope("<GetEspecificactionByLenguage xmlns=\"urn:cnmruvel:zwsbrelt\"><LangId>2</LangId>"
             "<ProgramId>ZNmRuvel</ProgramId></GetEspecificactionByLenguage>");

// How a body goes on the wire: as is with its length, in chunks, or compressed.
enum class Sending { Whole, Chunked, Deflated };

// One row of the table: what is sent and the HTTP status expected for it. An empty soapAction
// means that no such header is sent at all, which is not the same as sending an empty one.
struct BadRequest {
    const char* what;
    const char* method;
    const char* path;
    std::string soapAction;
    std::string body;
    int status;
    Sending sending = Sending::Whole;
};

// Takes the headers by value because the compressed form adds one of its own, which must not show
// up in the caller's copy.
httplib::Result post(httplib::Client& http, const BadRequest& request, httplib::Headers headers) {
    const char* type = "text/xml; charset=utf-8";
    switch (request.sending) {
    case Sending::Whole:
        break;
    case Sending::Chunked:
        // A content provider without a length makes the library send the body in chunks, so the
        // server cannot learn the size from a header and has to count while it reads.
        return http.Post(
            request.path, headers,
            [&request](size_t offset, httplib::DataSink& sink) {
                // Pieces of 64 KiB, the last one shorter: a body of 1048577 bytes goes out as 16
                // full pieces and one of a single byte.
                const size_t piece = std::min<size_t>(64 * 1024, request.body.size() - offset);
                sink.write(request.body.data() + offset, piece);
                // Nothing else tells the library that the body is complete; without done() it
                // would keep asking for more.
                if (offset + piece == request.body.size())
                    sink.done();
                return true;
            },
            type);
    case Sending::Deflated: {
        headers.emplace("Content-Encoding", "deflate");
        // qCompress puts the length in front of the zlib stream.
        const QByteArray deflated = qCompress(QByteArray::fromStdString(request.body)).mid(4);
        return http.Post(request.path, headers, deflated.toStdString(), type);
    }
    }
    return http.Post(request.path, headers, request.body, type);
}

// Sends each bad request and checks three things: the status, that the body is a SOAP fault a
// client can read, and that a normal dictionary request still succeeds right afterwards.
TEST_P(TranslationServiceTest, ABadRequestGetsAFaultAndTheServiceGoesOn) {
    const std::string especificacionAction =
        brelt::soapAction(brelt::GetEspecificactionByLenguage).toStdString();
    // The limit is 1 << 20, or 1048576 bytes, and is itself allowed: a chunked body of exactly
    // that size gets past the size check and fails with 500 as it is not XML, while one byte more
    // gives 413. The compressed case holds 8 MiB of a single letter, which shrinks to a small
    // fraction of the limit, so its 413 shows that the unpacked bytes are counted.
    const QList<BadRequest> requests{
        {"not XML", "POST", "/ZWsBrelt", "", "hola", 500},
        {"not an envelope", "POST", "/ZWsBrelt", "", "<hola/>", 500},
        {"unknown operation", "POST", "/ZWsBrelt", "",
         envelope("<Borrar xmlns=\"urn:cnmruvel:zwsbrelt\"/>"), 500},
        {"action and body disagree", "POST", "/ZWsBrelt",
         brelt::soapAction(brelt::Translate).toStdString(), goodRequest, 500},
        {"missing member", "POST", "/ZWsBrelt", especificacionAction,
         envelope("<GetEspecificactionByLenguage xmlns=\"urn:cnmruvel:zwsbrelt\"><LangId>2"
                  "</LangId></GetEspecificactionByLenguage>"),
         500},
        {"document type", "POST", "/ZWsBrelt", "",
         "<!DOCTYPE s:Envelope [<!ENTITY a \"aaaaaaaa\">]>" + goodRequest, 500},
        {"GET", "GET", "/ZWsBrelt", "", "", 405},
        {"another path", "POST", "/otro", "", goodRequest, 404},
        {"body above the limit", "POST", "/ZWsBrelt", "", std::string((1 << 20) + 1, 'x'), 413},
        {"chunked body at the limit", "POST", "/ZWsBrelt", "", std::string(1 << 20, 'x'), 500,
         Sending::Chunked},
        {"chunked body above the limit", "POST", "/ZWsBrelt", "", std::string((1 << 20) + 1, 'x'),
         413, Sending::Chunked},
        {"body above the limit once unpacked", "POST", "/ZWsBrelt", "", std::string(8 << 20, 'x'),
         413, Sending::Deflated},
    };
    httplib::Client http("127.0.0.1", service.port());
    for (const BadRequest& bad : requests) {
        httplib::Headers headers;
        // SOAP 1.1 puts the action between double quotes, so they are part of the header's value.
        if (!bad.soapAction.empty())
            headers.emplace("SOAPAction", '"' + bad.soapAction + '"');
        // GET is the one method treated apart; any other text in the method field would be sent as
        // a POST.
        const httplib::Result result = std::string(bad.method) == "GET"
                                           ? http.Get(bad.path, headers)
                                           : post(http, bad, headers);
        // A missing result means that the connection broke without an HTTP answer, which would
        // make the checks below read nothing.
        ASSERT_TRUE(result) << bad.what << ": " << httplib::to_string(result.error());
        EXPECT_EQ(result->status, bad.status) << bad.what;
        // readSoapBody throws SoapFault when the body carries a fault, so the throw is the success
        // here, for 404, 405 and 413 as well as for 500.
        EXPECT_THROW(soap::readSoapBody(QByteArray::fromStdString(result->body)), soap::SoapFault)
            << bad.what << ": " << result->body;

        QString dictionary;
        EXPECT_EQ(especificacion(QStringLiteral("ZNmRuvel"), dictionary), 0) << bad.what;
    }
    // The operation may also come from the body alone, without a SOAP action.
    const httplib::Result plain = http.Post("/ZWsBrelt", goodRequest, "text/xml; charset=utf-8");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 200);
}

// Stores a program with a row of a single mode, 0, and expects "texto" as the only key of the JSON
// object: modes without rows are left out rather than given as empty members.
TEST_P(TranslationServiceTest, TheDictionaryHasAMemberOnlyForTheModesWithRows) {
    QSqlQuery insert(service.core()->database().connection());
    ASSERT_TRUE(insert.prepare(
        QStringLiteral("INSERT INTO ZV_DICCI (COD_PROG, COD_LANG, MOD_TRAD, TXT_ORIG, TXT_TRAD) "
                       "VALUES ('ZSolo', 2, 0, 'Guardar', 'Save')")));
    ASSERT_TRUE(insert.exec());
    QString dictionary;
    // Stored as ZSolo and asked for as ZSOLO, so the test also relies on program names matching
    // regardless of case.
    ASSERT_EQ(especificacion(QStringLiteral("ZSOLO"), dictionary), 0);
    const QJsonObject parsed = QJsonDocument::fromJson(dictionary.toUtf8()).object();
    EXPECT_EQ(parsed.keys(), QStringList{QStringLiteral("texto")}) << text(dictionary);
}

// Four lookups. The first finds its text in spite of a leading blank and lower-case letters; the
// other three get their own text back unchanged: one has no translation, one asks for language 7,
// and one names a target that is not a number.
TEST_P(TranslationServiceTest, TranslateByApiLooksTheTextUpInEveryProgramOfTheTarget) {
    EXPECT_EQ(translateByApi(QStringLiteral(" fecha de pago"), QStringLiteral("2")),
              QStringLiteral("Payment Date"));
    EXPECT_EQ(translateByApi(QStringLiteral("Sin traducción"), QStringLiteral("2")),
              QStringLiteral("Sin traducción"));
    EXPECT_EQ(translateByApi(QStringLiteral("Fecha de Pago"), QStringLiteral("7")),
              QStringLiteral("Fecha de Pago"));
    EXPECT_EQ(translateByApi(QStringLiteral("Fecha de Pago"), QStringLiteral("inglés")),
              QStringLiteral("Fecha de Pago"));
}

// The first service still holds the port, so start() of the second has to throw. Sharing the port
// silently would split the requests between the two.
TEST_P(TranslationServiceTest, ASecondServiceCannotTakeTheSamePort) {
    server::TranslationServiceOptions options;
    options.port = service.port();
    server::TranslationService second(service.core(), options);
    EXPECT_THROW(second.start(), Exception);
}

CNM_FOR_BOTH_ENGINES(TranslationServiceTest);

// A client on a plain socket, for what an HTTP client does not send.
class RawConnection {
public:
    // Connects at once but only records the outcome, since a constructor cannot use ASSERT; each
    // test checks connected() before it goes on.
    explicit RawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // A server that stops reading without closing must not hang the test.
        const timeval patience{5, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ =
            ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawConnection() { ::close(socket_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return connected_; }
    // False once the server has closed the connection.
    bool send(std::string_view data) {
        // A partial write counts as failure too, which is what the send timeout can lead to when
        // the server no longer reads. MSG_NOSIGNAL turns a write to a closed connection into an
        // error return; otherwise SIGPIPE would end the whole test program.
        return ::send(socket_, data.data(), data.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(data.size());
    }
    // Whether the server closes the connection within the time; what it answers is dropped.
    bool closedWithin(std::chrono::milliseconds time) {
        // One deadline for all the rounds of the loop: each poll waits just for the time that is
        // left, not for the full time again after every piece of an answer.
        const QDeadlineTimer deadline(time);
        std::array<char, 4096> answer;
        for (;;) {
            pollfd entry{socket_, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                return false;
            // 0 is an orderly close and -1 a reset; both mean that the server has let go of the
            // connection. Anything above 0 is part of an answer, and the loop goes on.
            if (::recv(socket_, answer.data(), answer.size(), 0) <= 0)
                return true;
        }
    }

private:
    // Owned by this object and closed in the destructor, which is why copying is ruled out: a copy
    // would close the same descriptor twice.
    int socket_;
    bool connected_ = false;
};

// The service with a short time for each request, beside the demo one.
class TranslationConnectionTest : public testing::Test {
protected:
    // Short enough to keep the tests quick. The slow-client test derives its waiting time from it,
    // so the two change together.
    static constexpr std::chrono::seconds requestTime{1};

    // The demo server starts first, as the service under test is built on its core. start()
    // returns the port, which serves() and the raw connections then use.
    void SetUp() override {
        demo.start();
        server::TranslationServiceOptions options;
        options.requestTime = requestTime;
        service = std::make_unique<server::TranslationService>(demo.core(), options);
        port = service->start();
    }

    // Whether the service answers the dictionary within the client's own time limit.
    bool serves() const {
        TBRELTClientObject client;
        client.URL = QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(port);
        Variant dictionary;
        QString error;
        return client.Especificacion(VarArrayOf({2, QStringLiteral("ZNmRuvel")}), dictionary,
                                     error) == 0;
    }

    // Declared before the service, so it is destroyed after it: the service works on this object's
    // core and must go first.
    DemoTranslationServer demo{server::Engine::SQLite};
    std::unique_ptr<server::TranslationService> service;
    int port = 0;
};

// Eight clients keep an unfinished header alive while a normal client asks for the dictionary. It
// must be served during the attempt and after it, and each slow connection must be closed by the
// server.
TEST_F(TranslationConnectionTest, SlowClientsAreDroppedAndDoNotHoldTheService) {
    // More of them than the library's threads serve by default.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->connected());
        // The header line has no end, so the server cannot start on the request and has to keep
        // reading.
        slow.back()->send("POST /ZWsBrelt HTTP/1.1\r\nX-Slow: ");
    }
    // Each sends a byte of its header now and then, well within any single read's time.
    std::atomic<bool> trickling = true;
    // A byte every 100 ms means that no single read waits long, so only a limit on the request as
    // a whole can end these connections. The result of send() is ignored, as writes to a
    // connection already dropped are expected to fail. The vector is not changed while this thread
    // runs.
    std::thread trickle([&] {
        while (trickling) {
            for (const auto& connection : slow)
                connection->send("x");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_TRUE(serves());
    // Up to five seconds each: the one second a request may take, plus four of slack for a busy
    // machine.
    for (const auto& connection : slow)
        EXPECT_TRUE(connection->closedWithin(requestTime + std::chrono::seconds(4)));
    // Stopped only after the connections were checked. If the bytes had ceased earlier, a plain
    // idle timeout could have closed them and the test would prove less.
    trickling = false;
    trickle.join();
    EXPECT_TRUE(serves());
}

// Sends a part of a request over and over until the server refuses to take more, once for each
// part that could go on for ever, and then checks that the service still answers others.
TEST_F(TranslationConnectionTest, ARequestThatNeverEndsIsCutOff) {
    struct Endless {
        const char* what;
        std::string start;
        std::string repeated;
    };
    // The chunk size is written in hex: 10000 is 65536 bytes, the same as the 0x10000 letters that
    // follow it.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    // Each start leaves the request open at one point, and the repeated part never closes it: the
    // request line and the long header get no line end, the header list no blank line, and the
    // chunked body no final chunk of size 0.
    const Endless requests[] = {
        {"request line", "POST /", std::string(0x10000, 'x')},
        {"header", "POST /ZWsBrelt HTTP/1.1\r\nX-Long: ", std::string(0x10000, 'x')},
        {"headers", "POST /ZWsBrelt HTTP/1.1\r\n", "X-Many: x\r\n"},
        {"chunked body",
         "POST /ZWsBrelt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", chunk},
    };
    // 64 MiB, reached after 1024 pieces of 64 KiB; a server that has taken this much is held to
    // have no limit.
    constexpr size_t tooMuch = 64 << 20;
    for (const Endless& request : requests) {
        RawConnection connection(port);
        ASSERT_TRUE(connection.connected());
        size_t sent = 0;
        bool taken = connection.send(request.start);
        // The step also runs after the send that failed, so the count includes the refused piece.
        for (; taken && sent < tooMuch; sent += request.repeated.size())
            taken = connection.send(request.repeated);
        // Staying below the bound means that a send failed. That alone could also be a server that
        // merely stopped reading, so the next check asks for a real close.
        EXPECT_LT(sent, tooMuch) << request.what;
        EXPECT_TRUE(connection.closedWithin(std::chrono::seconds(5))) << request.what;
        EXPECT_TRUE(serves()) << request.what;
    }
}

// Brackets around an IPv6 host are removed, and port 0 is accepted as a value.
TEST(TranslationServiceOptionsTest, ListenAddressesAreHostAndPort) {
    const server::TranslationServiceOptions ipv4 =
        server::TranslationServiceOptions::fromListenAddress(QStringLiteral("127.0.0.1:8089"));
    EXPECT_EQ(ipv4.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ipv4.port, 8089);
    const server::TranslationServiceOptions ipv6 =
        server::TranslationServiceOptions::fromListenAddress(QStringLiteral("[::1]:0"));
    EXPECT_EQ(ipv6.host, QStringLiteral("::1"));
    EXPECT_EQ(ipv6.port, 0);
    // In order: no port, no host, a port that is not a number, a port above 65535, a path, a user
    // name, and an empty text. Each has to throw rather than fall back to a default.
    for (const char* bad : {"127.0.0.1", ":8089", "127.0.0.1:http", "127.0.0.1:70000",
                            "127.0.0.1:8089/ZWsBrelt", "user@127.0.0.1:8089", ""})
        EXPECT_THROW(server::TranslationServiceOptions::fromListenAddress(QString::fromUtf8(bad)),
                     Exception)
            << bad;
}

} // namespace
} // namespace cnm::test
