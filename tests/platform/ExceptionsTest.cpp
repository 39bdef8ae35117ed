/*
 * Checks that an exception's text comes out of what() as UTF-8, also after it is replaced, and
 * that handlers can tell the exception kinds apart by class.
 */
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace cnm {
namespace {

TEST(ExceptionsTest, MessageSurvivesAsUtf8AndCanBeReplaced) {
    try {
        throw ZuveraException(QStringLiteral("Año de proceso inválido"));
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Año de proceso inválido");
    }
    Exception error(QStringLiteral("a"));
    error.setMessage(QStringLiteral("SDCOM ñ"));
    EXPECT_EQ(error.message(), QStringLiteral("SDCOM ñ"));
    EXPECT_STREQ(error.what(), "SDCOM ñ");
}

TEST(ExceptionsTest, KindsAreCaughtByClass) {
    // Abort is a plain call that throws by itself, so no throw stands here.
    EXPECT_THROW(Abort(), EAbort);
    EXPECT_THROW(throw EVariantTypeCastError(QStringLiteral("x")), EVariantError);
    EXPECT_THROW(throw EConvertError(QStringLiteral("x")), Exception);
    EXPECT_THROW(throw EOutOfMemory(QStringLiteral("x")), Exception);
    // The business handler comes first, so it would take the error if the two classes were related
    // that way.
    try {
        throw EDatabaseError(QStringLiteral("x"));
    } catch (const ZuveraException&) {
        FAIL() << "a database error is not a business error";
    } catch (const Exception&) {
    }
}

} // namespace
} // namespace cnm
