#include "plugins/ZOpParams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The runtime folder must be the user's own and closed to others, or someone else could read
// or replace what is kept there.
int checkRuntimeFolder(const char* folder) {
    if (!folder || folder[0] != '/')
        return ENOENT;
    struct stat status {};
    if (stat(folder, &status) != 0)
        return errno;
    if (!S_ISDIR(status.st_mode))
        return ENOTDIR;
    if (status.st_uid != getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return EACCES;
    return 0;
}

int writeAll(int descriptor, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t written = write(descriptor, text, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        text += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

} // namespace

extern "C" int SetParams(const char* parameters) {
    if (!parameters)
        return EINVAL;
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    if (int error = checkRuntimeFolder(folder))
        return error;
    // Written beside the file and renamed over it: a reader sees the old text or the new one,
    // and a link planted under the file's name is replaced, not followed.
    const std::string target = std::string(folder) + "/" + ZOP_PARAMS_FILE;
    std::string temporary = target + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data()); // created for the user alone
    if (descriptor < 0)
        return errno;
    int error = writeAll(descriptor, parameters, std::strlen(parameters));
    if (error == 0 && fchmod(descriptor, S_IRUSR | S_IWUSR) != 0)
        error = errno;
    if (close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0)
        unlink(temporary.c_str());
    return error;
}
