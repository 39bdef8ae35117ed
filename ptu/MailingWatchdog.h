#pragma once

namespace cnm {

// Tells the form when to stop waiting for a mailing whose server has reported every record
// done and still not returned: at the sixth check that finds it so (the count is never reset).
// Only a server that reported at least one record counts: with nothing reported, an empty grid
// would hold "every record" from the start and give up on a server still at work.
class MailingWatchdog {
public:
    // One check, with the records reported done so far and the records to do; true when the
    // worker is to be abandoned.
    bool check(int reported, int total);

private:
    static constexpr int checksBeforeAbandoning = 5;
    int everyRecordReported_ = 0;
};

} // namespace cnm
