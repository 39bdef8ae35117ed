/*
 * Changes one environment variable and puts it back on destruction; objects for the same name must
 * end in reverse order.
 */
#include "tests/support/ScopedSetting.h"

namespace cnm::test {

// Only the pointer to the name is kept, so the text must outlive the object.
ScopedSetting::ScopedSetting(const char* name, const QString& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

ScopedSetting::~ScopedSetting() {
    if (previous_)
        qputenv(name_, *previous_);
    else
        qunsetenv(name_);
}

} // namespace cnm::test
