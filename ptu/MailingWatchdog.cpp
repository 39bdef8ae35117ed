#include "ptu/MailingWatchdog.h"

namespace cnm {

bool MailingWatchdog::check(int reported, int total) {
    if (reported > 0 && reported >= total)
        ++everyRecordReported_;
    return everyRecordReported_ > checksBeforeAbandoning;
}

} // namespace cnm
