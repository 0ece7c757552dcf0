#include "runtime/platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tq::platform {

namespace {

// Names already taken (a crashed earlier writer's leftovers) are skipped; this many at most.
constexpr int MOST_NAME_TRIES = 100;

std::string failed(int error, const std::string& temporary) {
    if (!temporary.empty()) unlink(temporary.c_str());
    return std::strerror(error);
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view content) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < MOST_NAME_TRIES; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // The mode before the umask, as for any file a program creates.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failed(errno, {});
    }
    if (fd < 0) return failed(EEXIST, {});
    while (!content.empty()) {
        const ssize_t written = write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            close(fd);
            return failed(error, temporary);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    if (close(fd) != 0) return failed(errno, temporary);
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return failed(errno, temporary);
    return {};
}

}  // namespace tq::platform
