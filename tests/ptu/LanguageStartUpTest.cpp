// The language start-up of the PTU form against the real translation service of the server,
// on both engines: the company's language, the address in GN_WEBSE, the dictionary over SOAP,
// and the form and data module translated with it.
#include "forms/ZListComponents.h"
#include "forms/ZLngDefi.h"
#include "ptu/DtmNmRuvel.h"
#include "ptu/FrmNmRuvel.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerCore.h"
#include "server/translation/TranslationService.h"
#include "tests/support/EmbeddedSession.h"
#include "tests/support/TestDatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Runs the form's language start-up on each engine against a TranslationService listening on a
// loopback port. SetUp starts the service before seeding the demo data, because the seeded address
// carries the port that start() returned, and then logs the form in through an embedded session on
// the same database. startLanguage calls InicLanguage and then Traducir on the form and on the
// data module. The tests compare the field labels with the dictionary table or with the labels
// read beforehand, and look at the JSON text held by the one translator in the component registry.
constexpr qint16 spanishCompany = 1; // the forms' own language
constexpr qint16 englishCompany = 2;

class LanguageStartUp : public testing::TestWithParam<server::Engine> {
protected:
    void SetUp() override {
        CNM_REQUIRE_DATABASE(database);
        server::ServerSettings settings;
        settings.database = database.url();
        settings.fileFolder = files.path();
        core = std::make_shared<server::ServerCore>(settings);
        server::ensureSchema(core->database());
        server::TranslationServiceOptions options;
        options.host = QStringLiteral("127.0.0.1");
        service = std::make_unique<server::TranslationService>(core, options);
        const int port = service->start();
        server::seedDemoData(core->database(), files.path(),
                             QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(port));

        session = std::make_unique<test::EmbeddedSession>(QString(), QString(), database.urlText());
        DtmNmRuvel = new TDtmNmRuvel();
        form = std::make_unique<TFrmNmRuvel>();
        session->logIn(form->DCOMCnction);
    }

    void TearDown() override {
        // The order reverses SetUp: the form goes before the data module, and the session it
        // logged in to goes last.
        form.reset();
        delete DtmNmRuvel;
        DtmNmRuvel = nullptr;
        session.reset();
        if (service)
            service->stop();
    }

    // The English label the demo dictionary gives a field.
    QString englishLabel(const QString& fieldName) {
        // Reads the expected text straight from the table, so it does not pass through the service
        // under test. A missing row fails the expectation and yields an empty label.
        QSqlQuery query(core->database().connection());
        query.prepare(QStringLiteral("SELECT TXT_TRAD FROM ZV_DICCI WHERE COD_PROG = 'ZNmRuvel' "
                                     "AND COD_LANG = 2 AND MOD_TRAD = 2 AND TXT_ORIG = ?"));
        query.addBindValue(fieldName);
        EXPECT_TRUE(query.exec() && query.next()) << fieldName.toStdString();
        return query.value(0).toString().trimmed();
    }

    void startLanguage(qint16 company) {
        form->InicLanguage(&form->CdsTemporal, company, QStringLiteral("ZNmRuvel"));
        form->Traducir(*form);
        form->Traducir(*DtmNmRuvel);
    }

    static TZLngDefi& registryTranslator() {
        return *dynamic_cast<TZLngDefi*>(
            ComponentRegistry()->ItemByName(QStringLiteral("ZLngDefiZuvera")));
    }

    Field& field(const char* name) {
        return DtmNmRuvel->QryNmRuvel.FieldByName(QString::fromLatin1(name));
    }

    test::TestDatabase database{GetParam()};
    QTemporaryDir files;
    std::shared_ptr<server::ServerCore> core;
    std::unique_ptr<server::TranslationService> service;
    std::unique_ptr<test::EmbeddedSession> session;
    std::unique_ptr<TFrmNmRuvel> form;
};

TEST_P(LanguageStartUp, AnEnglishCompanyGetsTheProgramsDictionary) {
    const QString yearLabel = field("ANO_PROC").DisplayLabel();
    const QString english = englishLabel(QStringLiteral("ANO_PROC"));
    // If both labels were the same, the comparison after the start-up would pass without any
    // translation.
    ASSERT_NE(english, yearLabel);

    startLanguage(englishCompany);
    EXPECT_FALSE(registryTranslator().JsonText().isEmpty());
    EXPECT_EQ(field("ANO_PROC").DisplayLabel(), english);
    EXPECT_EQ(field("COD_EMPL").DisplayLabel(), englishLabel(QStringLiteral("COD_EMPL")));
}

TEST_P(LanguageStartUp, TheFormsOwnLanguageFetchesNothing) {
    const QString yearLabel = field("ANO_PROC").DisplayLabel();
    startLanguage(spanishCompany);
    // An unchanged label alone could also come from a fetched dictionary with the same words; the
    // empty JSON text rules that out.
    EXPECT_TRUE(registryTranslator().JsonText().isEmpty());
    EXPECT_EQ(field("ANO_PROC").DisplayLabel(), yearLabel);

    // The user's language is read the same way: the demo users have the forms' own.
    form->InicLanguage(&form->CdsTemporal, QStringLiteral("ADMIN"), QStringLiteral("ZNmRuvel"));
    EXPECT_TRUE(registryTranslator().JsonText().isEmpty());
}

TEST_P(LanguageStartUp, AServiceThatIsDownLeavesTheCaptionsAsDesigned) {
    const QString yearLabel = field("ANO_PROC").DisplayLabel();
    // The address seeded in SetUp stays in the database, so the start-up still tries that port and
    // finds nobody listening. TearDown calls stop() again, so a second call has to be harmless.
    service->stop();
    EXPECT_NO_THROW(startLanguage(englishCompany));
    EXPECT_TRUE(registryTranslator().JsonText().isEmpty());
    EXPECT_EQ(field("ANO_PROC").DisplayLabel(), yearLabel);
}

CNM_FOR_BOTH_ENGINES(LanguageStartUp);

} // namespace
} // namespace cnm
