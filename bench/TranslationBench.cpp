// The caption translation: fetching the demo dictionary from the translation service over
// loopback, and applying it to a form of a few hundred components.
#include "forms/ZLngDefi.h"
#include "platform/ClientDataSet.h"
#include "platform/PublishedBindings.h"
#include "remote/BRELTClientObject.h"
#include "remote/SDataSource.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/ServerCore.h"
#include "server/translation/TranslationService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

// The demo data in a temporary SQLite database, served by the translation service.
struct DemoTranslationService {
    // Declared first and so destroyed last, after the service and the core that use the files in
    // it.
    QTemporaryDir folder;
    std::shared_ptr<cnm::server::ServerCore> core;
    std::unique_ptr<cnm::server::TranslationService> service;
    QString url;

    // The first call builds and starts the service; later calls, from either benchmark, reuse it
    // until the process ends.
    static DemoTranslationService& instance() {
        static DemoTranslationService demo;
        return demo;
    }

private:
    DemoTranslationService() {
        qputenv("CNM_PWHASH_FAST", "1");
        // The database and the served files both lie in the temporary folder and disappear with
        // it.
        cnm::server::ServerSettings settings;
        settings.database.engine = cnm::server::Engine::SQLite;
        settings.database.sqliteFile = folder.filePath(QStringLiteral("demo.db"));
        settings.fileFolder = folder.filePath(QStringLiteral("files"));
        core = std::make_shared<cnm::server::ServerCore>(settings);
        // The tables must exist before the demo rows are inserted.
        cnm::server::ensureSchema(core->database());
        cnm::server::seedDemoData(core->database(), settings.fileFolder);
        service = std::make_unique<cnm::server::TranslationService>(
            core, cnm::server::TranslationServiceOptions{});
        // The URL can be built only once the service has started, because start() supplies the
        // port.
        url = QStringLiteral("http://127.0.0.1:%1/ZWsBrelt").arg(service->start());
    }
};

// Asks for the dictionary with a new client on each call, so the cost of creating the client is
// part of what BM_FetchDictionary measures. A nonzero result is a failure and its text is thrown;
// otherwise the first element of the answer holds the JSON text.
QString fetchDictionary() {
    cnm::TBRELTClientObject client;
    client.URL = DemoTranslationService::instance().url;
    cnm::Variant dictionary;
    QString error;
    if (client.Especificacion(cnm::VarArrayOf({2, QStringLiteral("ZNmRuvel")}), dictionary,
                              error) != 0)
        throw std::runtime_error(error.toStdString());
    return dictionary[0].toString();
}

void BM_FetchDictionary(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(fetchDictionary());
}
BENCHMARK(BM_FetchDictionary)->Unit(benchmark::kMillisecond);

// A form of 100 label / edit pairs bound to the fields of a 100-field dataset, and 100 buttons,
// with the translator that is to translate it.
struct BoundForm {
    // Destroyed last, which the source relies on: it is both a member and a child of the form.
    // Going first, it removes itself from the form's children; in the opposite order the form
    // would try to delete a member.
    QWidget form;
    cnm::ClientDataSet records;
    cnm::SDataSource source;
    cnm::TZLngDefi translator;
    QPushButton* lastButton = nullptr;

    explicit BoundForm(const QString& dictionary) {
        for (int i = 0; i < 100; ++i)
            records.FieldDefs().Add(QStringLiteral("CAMPO_%1").arg(i), cnm::FieldType::String, 20);
        // The field definitions must be complete before the dataset is created from them.
        records.CreateDataSet();
        source.setObjectName(QStringLiteral("dtsFrm"));
        source.setParent(&form);
        source.setDataSet(&records);
        for (int i = 0; i < 100; ++i) {
            auto* edit = new QLineEdit(&form);
            edit->setObjectName(QStringLiteral("DBEdit%1").arg(i));
            cnm::publishDataSource(*edit, &source);
            cnm::publishDataField(*edit, QStringLiteral("CAMPO_%1").arg(i));
            auto* label = new QLabel(QStringLiteral("Año del Proceso"), &form);
            label->setObjectName(QStringLiteral("LBL%1").arg(i));
            // The buddy links each label to its own edit, and through it to a field.
            label->setBuddy(edit);
            // After the loop lastButton is Btn99, the one whose text BM_TranslateForm checks.
            lastButton = new QPushButton(QStringLiteral("Tipo Liquidación"), &form);
            lastButton->setObjectName(QStringLiteral("Btn%1").arg(i));
        }
        translator.setJsonText(dictionary);
    }
};

// Only the translation is timed: the form is built before and destroyed after it.
void BM_TranslateForm(benchmark::State& state) {
    // Fetched once ahead of the loop, so no request to the service falls within an iteration.
    const QString dictionary = fetchDictionary();
    for (auto _ : state) {
        state.PauseTiming();
        auto bound = std::make_unique<BoundForm>(dictionary);
        state.ResumeTiming();
        bound->translator.Translate(bound->form);
        state.PauseTiming();
        // Proves that the work really happened: with a dictionary that did not apply, the
        // benchmark would time a translation that changes nothing.
        if (bound->lastButton->text() != QStringLiteral("Settlement Type"))
            state.SkipWithError("the form was not translated");
        // Destroyed while the timer is paused. The timer is then resumed because the next
        // iteration begins by pausing it.
        bound.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TranslateForm)->Unit(benchmark::kMillisecond);

} // namespace
