#include "reports/preview/ReportPreview.h"

#include "SampleReport.h"
#include "platform/Dialogs.h"
#include "reports/ReportError.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Screenshots.h"

#include <QAction>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Answers the file question with a set name and keeps what it was asked and shown.
struct FileDialogs : Dialogs {
    QString answer;
    QStringList asked; // caption | filter
    QStringList messages;

    void ShowMessage(const QString& text) override { messages.append(text); }
    bool Confirm(const QString& text) override { throw Exception(text); }
    ReconcileAction ReconcileErrorAction(ClientDataSet&, UpdateKind,
                                         const ReconcileError& error) override {
        throw Exception(error.message);
    }
    QString OpenFileName(const QString& caption, const QString&, const QString&) override {
        throw Exception(caption);
    }
    QString SaveFileName(const QString& caption, const QString&, const QString& filter) override {
        asked.append(caption + u'|' + filter);
        return answer;
    }
    QString ExistingDirectory(const QString& caption, const QString&) override {
        throw Exception(caption);
    }
};

QString pdfText(const QString& fileName) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

QAction* saveAsPdf(QWidget& dialog) {
    for (QAction* action : dialog.findChildren<QToolBar*>().value(0)->actions()) {
        if (action->text() == QLatin1String("Guardar como PDF"))
            return action;
    }
    return nullptr;
}

class ReportPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto installed = std::make_unique<FileDialogs>();
        files = installed.get();
        previous = setDialogs(std::move(installed));
    }
    void TearDown() override { setDialogs(std::move(previous)); }

    QTemporaryDir folder;
    test::SampleReport sample;
    FileDialogs* files = nullptr;
    std::unique_ptr<Dialogs> previous;
    test::UnansweredDialogGuard guard;
};

TEST_F(ReportPreviewTest, ShowsThePagesFittedToWidthAndSavesThemAsPdf) {
    bool shown = false;
    test::whenModalShown([&](QWidget& dialog) {
        shown = true;
        ASSERT_NE(qobject_cast<QPrintPreviewDialog*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Listado de prueba"));
        auto* pages = dialog.findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(pages->pageCount(), 2);
        EXPECT_EQ(pages->zoomMode(), QPrintPreviewWidget::FitToWidth);

        // Within a 1024 x 768 screen, with every tool button shown (no overflow menu).
        auto* toolBar = dialog.findChild<QToolBar*>();
        EXPECT_LE(dialog.minimumSizeHint().width(), 1024);
        EXPECT_LE(dialog.minimumSizeHint().height(), 768);
        EXPECT_LE(dialog.width(), 1024);
        EXPECT_LE(dialog.height(), 768);
        for (QToolButton* button : toolBar->findChildren<QToolButton*>()) {
            if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
                EXPECT_FALSE(button->isVisible()) << "the tool bar overflows";
            }
        }

        QAction* save = saveAsPdf(dialog);
        ASSERT_NE(save, nullptr);
        EXPECT_FALSE(save->icon().isNull());
        test::saveScreenshot(dialog, QStringLiteral("report_preview_window"));

        // The keyboard alone pages, zooms, prints and saves.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        test::pressKeyIn(dialog, Qt::Key_PageDown);
        EXPECT_EQ(pages->currentPage(), 2);
        test::pressKeyIn(dialog, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(pages->currentPage(), 1);
        const qreal fitted = pages->zoomFactor();
        test::pressKeyIn(dialog, Qt::Key_Plus, Qt::ControlModifier);
        EXPECT_GT(pages->zoomFactor(), fitted);
        test::pressKeyIn(dialog, Qt::Key_Minus, Qt::ControlModifier);
        EXPECT_NEAR(pages->zoomFactor(), fitted, 0.01);
        const QList<QAction*> actions = toolBar->actions();
        const auto print = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return action->shortcut() == QKeySequence(QKeySequence::Print);
        });
        ASSERT_NE(print, actions.end());
        EXPECT_EQ((*print)->text(), QStringLiteral("Print"));

        // Cancelled, then answered.
        const QString fileName = folder.filePath(QStringLiteral("listado.pdf"));
        test::pressKeyIn(dialog, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(files->asked.size(), 1);
        EXPECT_FALSE(QFile::exists(fileName));
        files->answer = fileName;
        save->trigger();
        const QString text = pdfText(fileName);
        EXPECT_TRUE(text.contains(QStringLiteral("Página 2 de 2")));
        EXPECT_TRUE(text.contains(QStringLiteral("Zúñiga Paz")));

        // An export that fails is shown, and the window stays.
        files->answer = folder.filePath(QStringLiteral("no existe/listado.pdf"));
        save->trigger();
        EXPECT_EQ(files->messages.size(), 1);
        EXPECT_TRUE(dialog.isVisible());

        test::pressKeyIn(dialog, Qt::Key_Escape);
    });
    previewReport(sample.report, sample.data, QStringLiteral("Listado de prueba"));
    EXPECT_TRUE(shown);
    EXPECT_EQ(files->asked,
              QStringList(3, QStringLiteral("Guardar como PDF|Archivos PDF (*.pdf)")));
}

TEST_F(ReportPreviewTest, BadReportRaisesBeforeAnyWindow) {
    sample.report.findItem(QStringLiteral("Importe"))->text = QStringLiteral("[NoHay(1)]");
    EXPECT_THROW(previewReport(sample.report, sample.data, QStringLiteral("Listado")),
                 EReportError);
    // The guard fails the test if a window was left waiting for an answer.
}

} // namespace
} // namespace cnm
