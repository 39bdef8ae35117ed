#pragma once

// The suite's parameters library, loaded by name from the module's folder. It keeps the
// parameter text that the suite's web programs read, in a file of the user's runtime folder
// ($XDG_RUNTIME_DIR) that only the user can read.

#define ZOP_PARAMS_LIBRARY "libZOpParams.so"
#define ZOP_PARAMS_FILE "zuvera-params"

extern "C" {
// Replaces the kept text with `parameters` (UTF-8, NUL-terminated). Returns 0, or the errno
// value of what failed: EINVAL for no text, ENOENT without a runtime folder, EACCES when the
// folder is not the user's own private one.
int SetParams(const char* parameters);
}
