#include "forms/FrmCliAncestro.h"

#include "forms/ZListComponents.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(CopyFromToTest, MarkersAndEnds) {
    struct Case {
        const char* text;
        const char* a;
        const char* b;
        bool include;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "BOF", "EOF", true, "abc"},
        {"abc", "BOF", "EOF", false, "abc"},
        {"x[ab]y", "[", "]", false, "ab"},
        {"x[ab]y", "[", "]", true, "[ab]"},
        {"x[ab]y", "BOF", "]", false, "x[ab"},
        {"x[ab]y", "[", "EOF", false, "ab]y"},
        {"x[ab]y", "[", "EOF", true, "[ab]y"},
        // A missing marker counts as position 0.
        {"x[ab]y", "{", "]", false, "x[ab"},
        {"x[ab]y", "[", "}", false, ""},
        {"", "BOF", "EOF", true, ""},
        {"key=value;", "key=", ";", false, "value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFrmCliAncestro::CopyFromTo(QString::fromUtf8(c.text), QString::fromUtf8(c.a),
                                              QString::fromUtf8(c.b), c.include),
                  QString::fromUtf8(c.expected))
            << c.text << " " << c.a << " " << c.b << " " << c.include;
}

TEST(ZListComponentsTest, FindsByNormalisedNameAndFreesItsItems) {
    bool freed = false;
    {
        TZListComponents registry;
        auto* menu = new QWidget();
        menu->setObjectName(QStringLiteral("MnuParametros"));
        QObject::connect(menu, &QObject::destroyed, [&freed] { freed = true; });
        registry.Add(menu);
        int plain = registry.Add();
        EXPECT_EQ(registry.ItemByName(QStringLiteral("mnuparametros ")), menu);
        EXPECT_EQ(registry.ItemByName(QStringLiteral("other")), nullptr);
        EXPECT_TRUE(registry.ItemIs<QWidget>(QStringLiteral(" MNUPARAMETROS")));
        EXPECT_FALSE(registry.ItemIs<QWidget>(plain));
        EXPECT_TRUE(registry.ItemIs<QObject>(plain));
        EXPECT_FALSE(registry.ItemIs<QObject>(7));
    }
    EXPECT_TRUE(freed);
}

// Runs `act` on the dialog once it is shown modally.
void whenDialogShows(std::function<void(QDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(InputOptionSelectTest, ChoosesCancelsAndKeepsTheGeometryRules) {
    TFrmCliAncestro form;
    const QStringList options{QStringLiteral(" Exportación estándar "), QStringLiteral("PTU"),
                              QStringLiteral("Parámetros de la liquidación de utilidades")};
    QString groupTitle;
    int buttonLeft = 0;
    int groupRight = 0;
    bool anyChecked = true;
    whenDialogShows([&](QDialog& dialog) {
        auto* group = dialog.findChild<QGroupBox*>(QStringLiteral("rdgTipSele"));
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
        groupTitle = group->title();
        groupRight = group->x() + group->width();
        buttonLeft = ok->x();
        anyChecked = false;
        for (auto* radio : group->findChildren<QRadioButton*>())
            anyChecked = anyChecked || radio->isChecked();
        ok->click(); // nothing chosen
    });
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("Exportar"), options, 5, QString()), -1);
    EXPECT_EQ(groupTitle, QStringLiteral("Seleccione una opción"));
    EXPECT_FALSE(anyChecked);
    EXPECT_EQ(buttonLeft, groupRight + 8);

    whenDialogShows([](QDialog& dialog) {
        dialog.findChildren<QRadioButton*>()[2]->setChecked(true);
        dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    EXPECT_EQ(
        form.InputOptionSelect(QStringLiteral("Exportar"), options, 0, QStringLiteral("Tipo")), 2);

    whenDialogShows([](QDialog& dialog) {
        dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
    EXPECT_EQ(form.InputOptionSelect(QStringLiteral("Exportar"), options, 1, QString()), -1);
}

TEST(FormHelpersTest, PropagateEnableReachesEveryChild) {
    QWidget panel;
    auto* inner = new QWidget(&panel);
    auto* edit = new QLineEdit(inner);
    TFrmCliAncestro::PropagateEnable(&panel, false, Qt::white, Qt::lightGray);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
    // An invalid colour leaves the colour alone.
    TFrmCliAncestro::PropagateEnable(QList<QWidget*>{&panel}, true, QColor(), QColor());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
}

TEST(FormHelpersTest, PageControlTabsAndCentring) {
    QTabWidget pages;
    for (int i = 0; i < 3; ++i)
        pages.addTab(new QWidget(), QStringLiteral("Página %1").arg(i));
    TFrmCliAncestro::SetPageControlTab(&pages, 2, true, true);
    EXPECT_EQ(pages.currentIndex(), 2);
    EXPECT_FALSE(pages.isTabVisible(0));
    EXPECT_TRUE(pages.isTabVisible(2));
    TFrmCliAncestro::SetPageControlTab(&pages, 7, false, false); // out of range: stays
    EXPECT_EQ(pages.currentIndex(), 2);
    EXPECT_FALSE(pages.isTabVisible(2));

    QWidget parent;
    parent.resize(301, 201);
    QWidget child(&parent);
    child.setGeometry(5, 7, 100, 51);
    TFrmCliAncestro::CenterControl(&child, &parent, false);
    EXPECT_EQ(child.pos(), QPoint(150 - 50, 7));
    TFrmCliAncestro::CenterControl(&child, &parent, true);
    EXPECT_EQ(child.pos(), QPoint(100, 100 - 25));
}

TEST(FormHelpersTest, AncestorFormDefaults) {
    TFrmCliAncestro form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("FrmCliAncestro"));
    EXPECT_EQ(form.size(), QSize(527, 242));
}

} // namespace
} // namespace cnm
