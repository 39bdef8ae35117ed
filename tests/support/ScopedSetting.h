#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace cnm::test {

// Sets (or, with a null value, removes) a setting for the life of the object, then restores it.
class ScopedSetting {
public:
    ScopedSetting(const char* name, const QString& value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

} // namespace cnm::test
