/*
 * Holds the shared settings object, which the first call creates.
 */
#include "platform/FormatSettings.h"

namespace cnm {

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

} // namespace cnm
