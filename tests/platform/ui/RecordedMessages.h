#pragma once

#include "platform/Dialogs.h"

#include <QStringList>
#include <memory>

namespace cnm::test {

// Installs dialogs that write down every message shown, for the test's duration; any other
// question fails the call, as the process's own dialogs do before the product installs its own.
class RecordedMessages {
public:
    RecordedMessages();
    ~RecordedMessages();
    RecordedMessages(const RecordedMessages&) = delete;
    RecordedMessages& operator=(const RecordedMessages&) = delete;

    const QStringList& messages() const { return *messages_; }
    void clear() { messages_->clear(); }

private:
    std::shared_ptr<QStringList> messages_ = std::make_shared<QStringList>();
    std::unique_ptr<Dialogs> previous_;
};

} // namespace cnm::test
