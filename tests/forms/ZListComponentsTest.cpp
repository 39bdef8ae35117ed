/*
 * Checks a registry that finds its items by name, ignoring case and outer spaces, and owns them.
 */
#include "forms/ZListComponents.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(ZListComponentsTest, FindsByNormalisedNameAndFreesItsItems) {
    bool freed = false;
    {
        TZListComponents registry;
        auto* menu = new QWidget();
        menu->setObjectName(QStringLiteral("MnuParametros"));
        // The widget has no parent, so its destruction at the end of the block is the registry's
        // doing.
        QObject::connect(menu, &QObject::destroyed, [&freed] { freed = true; });
        registry.Add(menu);
        // Without an argument Add makes a plain QObject and returns its index.
        int plain = registry.Add();
        EXPECT_EQ(registry.ItemByName(QStringLiteral("mnuparametros ")), menu);
        EXPECT_EQ(registry.ItemByName(QStringLiteral("other")), nullptr);
        EXPECT_TRUE(registry.ItemIs<QWidget>(QStringLiteral(" MNUPARAMETROS")));
        EXPECT_FALSE(registry.ItemIs<QWidget>(plain));
        EXPECT_TRUE(registry.ItemIs<QObject>(plain));
        // An index past the end gives false.
        EXPECT_FALSE(registry.ItemIs<QObject>(7));
    }
    EXPECT_TRUE(freed);
}

} // namespace
} // namespace cnm
