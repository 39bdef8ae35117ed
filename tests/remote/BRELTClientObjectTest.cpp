// The translation client against the real service of the application server, over HTTP and
// HTTPS, and against stand-in services that answer what the contract does not allow.
#include "remote/BRELTClientObject.h"

#include "contract/BreltContract.h"
#include "contract/SoapEnvelope.h"
#include "tests/server/translation/TranslationTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace cnm::test {
namespace {

// Builds the input of Especificacion: language first, program second. The language travels as text
// here, while the inputs of Traducir and Diccionario below also pass it as a number.
Variant request(const QString& language, const QString& program) {
    return VarArrayOf({language, program});
}

// Converts to UTF-8 so that accented texts can be streamed into a failure message.
std::string text(const QString& value) {
    return value.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Against the service, on the demo dictionary

class TranslationClientTest : public testing::TestWithParam<server::Engine> {
protected:
    DemoTranslationServer service{GetParam()};
    TBRELTClientObject client;

    // The database check comes first, before anything is started. The URL is taken only after
    // start, when the service is listening.
    void SetUp() override {
        CNM_REQUIRE_DATABASE(service);
        service.start();
        client.URL = service.url();
    }
};

TEST_P(TranslationClientTest, EspecificacionGivesTheDictionaryOfTheProgramInThatLanguage) {
    Variant out;
    // The message starts out filled, so the emptiness check after the call proves that a success
    // clears it rather than leaving the caller's old text. The program is written in lower case
    // here and as ZNmRuvel in other tests; both find the dictionary.
    QString error = QStringLiteral("left over");
    ASSERT_EQ(
        client.Especificacion(request(QStringLiteral("2"), QStringLiteral("znmruvel")), out, error),
        0)
        << text(error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(out.count(), 1);
    QJsonParseError parse;
    const QJsonObject dictionary =
        QJsonDocument::fromJson(out[0].toString().toUtf8(), &parse).object();
    ASSERT_EQ(parse.error, QJsonParseError::NoError) << text(out[0].toString());
    // QJsonObject returns its keys sorted, so this list is alphabetical and says nothing about the
    // order in which the service wrote them.
    EXPECT_EQ(dictionary.keys(), (QStringList{QStringLiteral("campo"), QStringLiteral("etiqueta"),
                                              QStringLiteral("texto")}));
    const QJsonArray texts = dictionary.value(u"texto").toObject().value(u"traducciones").toArray();
    const QJsonObject expected{{QStringLiteral("original"), QStringLiteral("Tipo Liquidación")},
                               {QStringLiteral("traducido"), QStringLiteral("Settlement Type")}};
    // The search compares whole objects: an entry with a further member, or with only one of the
    // two texts equal, would not count as found.
    EXPECT_TRUE(texts.contains(expected));
    const QJsonArray fields =
        dictionary.value(u"campo").toObject().value(u"traducciones").toArray();
    EXPECT_TRUE(fields.contains(
        QJsonObject{{QStringLiteral("original"), QStringLiteral("COD_EMPL")},
                    {QStringLiteral("traducido"), QStringLiteral("Identification")}}));
}

// Status 2 means that the service was reached and answered with an exit code of its own, which the
// message quotes; status 1, in the failure tests below, means that no usable answer came. The
// output still holds one item, an empty one, so a caller may read out[0] after either outcome
// shown here.
TEST_P(TranslationClientTest, EspecificacionWithoutADictionaryGivesStatusTwoAndNoText) {
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("9"), QStringLiteral("ZNmRuvel")},      // no such language
        {QStringLiteral("2"), QStringLiteral("ZNmOtro")},       // no such program
        {QStringLiteral("inglés"), QStringLiteral("ZNmRuvel")}, // not a language code
    };
    for (const auto& [language, program] : cases) {
        Variant out;
        QString error;
        EXPECT_EQ(client.Especificacion(request(language, program), out, error), 2)
            << text(language) << " " << text(error);
        ASSERT_EQ(out.count(), 1);
        EXPECT_TRUE(out[0].isEmpty());
        EXPECT_TRUE(error.contains(u"exit code 1")) << text(error);
    }
}

TEST_P(TranslationClientTest, TraducirTranslatesTextsAndReturnsOtherItemsWithTheirTypes) {
    const DateTime payday = DateTime::fromDateTime(QDate(2024, 5, 31), QTime(13, 45, 10, 250));
    // One value for each kind of item that must come back as it went in. The time carries 250
    // milliseconds, 1 << 40 does not fit 32 bits, null and unset are separate kinds, and the last
    // item is an array inside the array. The byte array is given its length of 3 because its first
    // byte is zero and would otherwise end it at once.
    const QList<Variant> untouched{
        Variant(QStringLiteral("sin traducción")),
        Variant(7),
        Variant::fromSmallint(-3),
        Variant(qint64(1) << 40),
        Variant(1.5),
        Variant(Currency{123456}),
        Variant(true),
        Variant(payday),
        Variant::null(),
        Variant(),
        Variant(QByteArray("\x00\x01\xff", 3)),
        VarArrayOf({Variant(QStringLiteral("dentro")), Variant::fromWord(65535)}),
    };
    // Language and program lead the array and the items follow. The first text differs from the
    // dictionary's "Tipo Liquidación" in case and in its outer spaces, and must be matched all the
    // same.
    QList<Variant> input{Variant::fromSmallint(2), Variant(QStringLiteral("ZNmRuvel")),
                         Variant(QStringLiteral("  tipo liquidación ")),
                         Variant(QStringLiteral("Fecha de Pago"))};
    input += untouched;

    Variant out;
    QString error;
    ASSERT_EQ(client.Traducir(Variant(input), out, error), 0) << text(error);
    EXPECT_TRUE(error.isEmpty());
    // The two leading items are not returned: 16 items go in, and 2 translated texts plus 12
    // untouched items make 14 that come out. Item i of the untouched list is therefore found at
    // out[i + 2].
    ASSERT_EQ(out.count(), 2 + untouched.size());
    EXPECT_EQ(out[0].toString(), QStringLiteral("Settlement Type"));
    EXPECT_EQ(out[1].toString(), QStringLiteral("Payment Date"));
    for (qsizetype i = 0; i < untouched.size(); ++i) {
        const Variant& back = out[int(i) + 2];
        // The type is checked apart from the value, so that a smallint coming back as a wider
        // integer is caught even where the numbers agree.
        EXPECT_EQ(back.type(), untouched[i].type()) << i;
        EXPECT_TRUE(back == untouched[i]) << i << ": " << text(VarToStr(back));
    }
}

// The first input stops after the language and the second has a word where the language number
// belongs. Both give status 1 with a message.
TEST_P(TranslationClientTest, TraducirRefusesAnInputWithoutLanguageAndProgram) {
    for (const Variant& input :
         {VarArrayOf({Variant(QStringLiteral("2"))}),
          VarArrayOf({Variant(QStringLiteral("dos")), Variant(QStringLiteral("ZNmRuvel"))})}) {
        Variant out;
        QString error;
        EXPECT_EQ(client.Traducir(input, out, error), 1);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_P(TranslationClientTest, DiccionarioGivesModeOriginalAndTranslationInTurn) {
    Variant out;
    QString error;
    ASSERT_EQ(client.Diccionario(VarArrayOf({Variant(2), Variant(QStringLiteral("ZNmRuvel"))}), out,
                                 error),
              0)
        << text(error);
    // The dictionary arrives as one flat array of triples: mode, original, translation. With a
    // count that is not a multiple of 3 the loop below would read past the end, so these checks
    // are fatal ones. The count above zero keeps an empty array from passing the remainder check.
    ASSERT_GT(out.count(), 0);
    ASSERT_EQ(out.count() % 3, 0);
    bool found = false;
    for (int i = 0; i < out.count(); i += 3) {
        EXPECT_EQ(out[i].type(), varSmallint);
        found =
            found || (out[i].toInt() == int(brelt::DictionaryMode::Etiqueta) &&
                      out[i + 1].toString() == u"EMPLEADO" && out[i + 2].toString() == u"Employee");
    }
    EXPECT_TRUE(found);

    // A language without a dictionary gives status 1 here, unlike Especificacion, which reports
    // such a case as status 2.
    EXPECT_EQ(client.Diccionario(VarArrayOf({Variant(5), Variant(QStringLiteral("ZNmRuvel"))}), out,
                                 error),
              1);
    EXPECT_FALSE(error.isEmpty());
}

CNM_FOR_BOTH_ENGINES(TranslationClientTest);

// ---------------------------------------------------------------------------------------------
// HTTPS

class TranslationClientTlsTest : public testing::Test {
protected:
    // Declared before the service, so the folder with the certificate files is removed only after
    // the service is destroyed.
    QTemporaryDir folder;
    DemoTranslationServer service{server::Engine::SQLite};

    // The files must exist before the service starts with them. The same step leaves ca.pem in the
    // folder, the authority that the tests name in their setting.
    void SetUp() override {
        makeLocalhostCertificates(folder.path());
        service.start(folder.filePath(QStringLiteral("server.pem")),
                      folder.filePath(QStringLiteral("server.key")));
    }

    // Makes a new client for each call, after the test has put its ScopedSetting in place, so
    // nothing is carried over from a call made under another setting.
    int especificacion(const QString& url, QString& error) {
        TBRELTClientObject client;
        client.URL = url;
        Variant out;
        return client.Especificacion(request(QStringLiteral("2"), QStringLiteral("ZNmRuvel")), out,
                                     error);
    }
};

TEST_F(TranslationClientTlsTest, AClientTrustingTheAuthorityGetsTheDictionary) {
    const ScopedSetting authority("CNMRUVEL_TRANSLATION_CA",
                                  folder.filePath(QStringLiteral("ca.pem")));
    QString error;
    EXPECT_EQ(especificacion(service.url(QStringLiteral("localhost")), error), 0) << text(error);
}

TEST_F(TranslationClientTlsTest, AnUnknownAuthorityOrAnotherHostNameIsRefused) {
    {
        // The inner block ends this setting before the next one is made. With no authority named,
        // the service's certificate is refused although the host name fits; the second half turns
        // this round, with the right authority and the wrong host name. Each half thus fails for
        // one reason only.
        const ScopedSetting authority("CNMRUVEL_TRANSLATION_CA", QString());
        QString error;
        EXPECT_EQ(especificacion(service.url(QStringLiteral("localhost")), error), 1);
        EXPECT_FALSE(error.isEmpty());
    }
    const ScopedSetting authority("CNMRUVEL_TRANSLATION_CA",
                                  folder.filePath(QStringLiteral("ca.pem")));
    QString error;
    // The certificate names localhost, not 127.0.0.1.
    EXPECT_EQ(especificacion(service.url(QStringLiteral("127.0.0.1")), error), 1);
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Against stand-in services

// An HTTP service on 127.0.0.1 that answers every POST with the same response.
class StandInService {
public:
    // The handler copies status, body and delay, because it runs on the server's threads after the
    // constructor's arguments are gone. Binding happens here and not on the listener thread, so
    // port_ is set before url() can be called. The wait ends once the server is running, so a
    // test's first call does not come too early.
    StandInService(int status, std::string body, std::chrono::milliseconds delay = {}) {
        server_.Post(".*", [=](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(delay);
            response.status = status;
            response.set_content(body, "text/xml; charset=utf-8");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes listen_after_bind return, which lets the join finish. A std::thread destroyed
    // while still joinable would end the program.
    ~StandInService() {
        server_.stop();
        listener_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(port_); }

private:
    httplib::Server server_;
    std::thread listener_;
    int port_ = 0;
};

// Puts the body between the SOAP tags as it stands, without escaping, so that tests can pass
// elements as well as broken content.
std::string envelope(const std::string& body) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// Wraps the result members of an Especificacion answer. The prefix d is bound on the result
// element, so members must be written as d:ExitCode or d:Especification to be in the data
// namespace; without the prefix they fall into the service's own namespace, which one of the bad
// answers relies on.
std::string especificacionResponse(const std::string& result) {
    return envelope("<GetEspecificactionByLenguageResponse xmlns=\"urn:cnmruvel:zwsbrelt\">"
                    "<GetEspecificactionByLenguageResult xmlns:d=\"urn:cnmruvel:zwsbrelt:data\">" +
                    result +
                    "</GetEspecificactionByLenguageResult>"
                    "</GetEspecificactionByLenguageResponse>");
}

// The delay has a default, so only the slow answer needs to name one.
struct BadAnswer {
    const char* what;
    int status;
    std::string body;
    std::chrono::milliseconds delay{0};
};

TEST(TranslationClientFailureTest, EveryBadAnswerGivesStatusOneAndAMessage) {
    // A slow service must not hold the form: the call gives up after the time-out.
    const ScopedSetting timeout("CNMRUVEL_TRANSLATION_TIMEOUT_MS", QStringLiteral("300"));
    const std::string fault =
        envelope("<s:Fault><faultcode>s:Server</faultcode><faultstring>Diccionario no "
                 "disponible</faultstring></s:Fault>");
    // Each answer is wrong in its own place, from the HTTP status down to the text of one member.
    // The truncated one keeps 120 characters: 93 go to the XML declaration, Envelope and Body
    // tags, so it breaks off inside the name of the response element. The slow one waits 1500 ms
    // against a time-out of 300 ms. The large one is 16 MiB and one byte more, 16,777,217
    // characters.
    const QList<BadAnswer> answers{
        {"HTTP error", 500, "Internal Server Error"},
        {"not found", 404, ""},
        {"SOAP fault", 500, fault},
        {"not XML", 200, "{\"texto\": {}}"},
        {"truncated XML", 200, especificacionResponse("<d:ExitCode>0</d:ExitCode>").substr(0, 120)},
        {"another root", 200, "<html><body>hola</body></html>"},
        {"unexpected response element", 200,
         envelope("<TranslateResponse xmlns=\"urn:cnmruvel:zwsbrelt\"/>")},
        {"empty body", 200, envelope("")},
        {"missing exit code", 200,
         especificacionResponse("<d:Especification>{}</d:Especification>")},
        {"exit code in the wrong namespace", 200,
         especificacionResponse("<ExitCode>0</ExitCode><d:Especification/>")},
        {"exit code not a number", 200,
         especificacionResponse("<d:ExitCode>cero</d:ExitCode><d:Especification/>")},
        {"missing text", 200, especificacionResponse("<d:ExitCode>0</d:ExitCode>")},
        {"document type", 200,
         "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" +
             especificacionResponse("<d:ExitCode>0</d:ExitCode>")},
        {"too slow", 200, especificacionResponse("<d:ExitCode>0</d:ExitCode><d:Especification/>"),
         std::chrono::milliseconds(1500)},
        {"too large", 200, std::string((16 << 20) + 1, ' ')},
    };
    // Both calls are made against each answer, since both must turn it into status 1 and a
    // message. Traducir is given language and program but no texts, which is enough for it to ask
    // the service. The service is declared before the client and so outlives it in each round.
    for (const BadAnswer& answer : answers) {
        const StandInService standIn(answer.status, answer.body, answer.delay);
        TBRELTClientObject client;
        client.URL = standIn.url();
        Variant out;
        QString error;
        EXPECT_EQ(client.Especificacion(request(QStringLiteral("2"), QStringLiteral("ZNmRuvel")),
                                        out, error),
                  1)
            << answer.what;
        EXPECT_FALSE(error.isEmpty()) << answer.what;
        EXPECT_EQ(client.Traducir(VarArrayOf({Variant(2), Variant(QStringLiteral("ZNmRuvel"))}),
                                  out, error),
                  1)
            << answer.what;
        EXPECT_FALSE(error.isEmpty()) << answer.what;
    }
    // Beyond giving some message, a SOAP fault must give its faultstring word for word. The status
    // was checked in the loop, so only the message is compared here.
    const StandInService faulty(500, fault);
    TBRELTClientObject client;
    client.URL = faulty.url();
    Variant out;
    QString error;
    client.Especificacion(request(QStringLiteral("2"), QStringLiteral("ZNmRuvel")), out, error);
    EXPECT_EQ(error, QStringLiteral("Diccionario no disponible"));
}

TEST(TranslationClientFailureTest, AnArrayAnswerWithoutItsMembersGivesStatusOne) {
    // Opens the response element and binds the prefixes used by the items. It is left open on
    // purpose: the loop appends the members and the closing tag.
    const std::string head = "<TranslateResponse xmlns=\"urn:cnmruvel:zwsbrelt\" "
                             "xmlns:a=\"urn:cnmruvel:zwsbrelt:arrays\" "
                             "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    // The first two answers lack a required member. The other three report success with a result
    // of 0, so the refusal has to come from the item itself: a type outside the known ones, a word
    // sent as an int, and 40000 sent as a short, whose largest value is 32767. One bad item fails
    // the whole call.
    const QList<std::pair<const char*, std::string>> answers{
        {"no output", "<TranslateResult>0</TranslateResult><pStError/>"},
        {"no result", "<pDataOUT/><pStError/>"},
        {"an item of an unknown type",
         "<TranslateResult>0</TranslateResult><pDataOUT><a:anyType "
         "xsi:type=\"xsd:duration\">P1D</a:anyType></pDataOUT><pStError/>"},
        {"an integer item that is not one",
         "<TranslateResult>0</TranslateResult><pDataOUT><a:anyType "
         "xsi:type=\"xsd:int\">siete</a:anyType></pDataOUT><pStError/>"},
        {"a short item out of range",
         "<TranslateResult>0</TranslateResult><pDataOUT><a:anyType "
         "xsi:type=\"xsd:short\">40000</a:anyType></pDataOUT><pStError/>"},
    };
    for (const auto& [what, members] : answers) {
        const StandInService standIn(200, envelope(head + members + "</TranslateResponse>"));
        TBRELTClientObject client;
        client.URL = standIn.url();
        Variant out;
        QString error;
        EXPECT_EQ(client.Traducir(VarArrayOf({Variant(2), Variant(QStringLiteral("ZNmRuvel"))}),
                                  out, error),
                  1)
            << what;
        EXPECT_FALSE(error.isEmpty()) << what;
    }
}

// A port nobody listens on: bound, then released.
int closedPort() {
    // The address is zeroed, so its port is 0 and the system picks a free one at bind. getsockname
    // then reads back which port that was, in network byte order, hence the ntohs on return.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(socket);
    return ntohs(address.sin_port);
}

TEST(TranslationClientFailureTest, AnAddressThatCannotBeReachedGivesStatusOne) {
    // The development address is emptied for this test; otherwise the case with an empty URL would
    // fall back to whatever address the environment sets.
    const ScopedSetting development("CNMRUVEL_TRANSLATION_DEV_URL", QString());
    const QStringList urls{
        QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(closedPort()),
        QString(), // no address and no development address
        QStringLiteral("ftp://127.0.0.1/ZWsBrelt"),
        QStringLiteral("no es una dirección"),
    };
    for (const QString& url : urls) {
        TBRELTClientObject client;
        client.URL = url;
        Variant out;
        QString error;
        EXPECT_EQ(client.Especificacion(request(QStringLiteral("2"), QStringLiteral("ZNmRuvel")),
                                        out, error),
                  1)
            << text(url);
        EXPECT_FALSE(error.isEmpty()) << text(url);
        // Even when no service was reached the output is an array of one item, so a caller can
        // index it without looking at the status first.
        ASSERT_EQ(out.count(), 1);
    }
}

TEST(TranslationClientFailureTest, AnEmptyUrlUsesTheDevelopmentAddress) {
    // The text comes before the exit code here, the reverse of the bad answers above, and is
    // accepted: the members are found by name and not by position.
    const StandInService standIn(
        200, especificacionResponse(
                 "<d:Especification>{}</d:Especification><d:ExitCode>0</d:ExitCode>"));
    const ScopedSetting development("CNMRUVEL_TRANSLATION_DEV_URL", standIn.url());
    // The URL is left unset, which is what makes the client turn to the development address.
    TBRELTClientObject client;
    Variant out;
    QString error;
    EXPECT_EQ(
        client.Especificacion(request(QStringLiteral("2"), QStringLiteral("ZNmRuvel")), out, error),
        0)
        << text(error);
    EXPECT_EQ(out[0].toString(), QStringLiteral("{}"));
}

} // namespace
} // namespace cnm::test
