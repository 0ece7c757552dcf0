#include "runtime/platform/file_write.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/platform/clock.h"
#include "runtime/platform/owned_fd.h"
#include "runtime/platform/path_target.h"
#include "runtime/platform/process.h"
#include "runtime/platform/temporary_name_guard.h"

namespace tq::platform {

namespace {

// Temporary names already taken (a leftover of a writer killed outright) are skipped; this
// many at most.
constexpr int MOST_NAME_TRIES = 100;
// A new file's mode before the umask, as for any file a program makes.
constexpr mode_t NEW_FILE_MODE = 0666;
// A replacement's mode until it is complete and takes the old file's.
constexpr mode_t REPLACEMENT_MODE = 0600;
// The steps below return 0 or an errno, or this: a file without a name cannot be made, or
// named, here; the named way is taken instead.
constexpr int UNNAMED_NOT_HERE = -1;

// A short name of its own, whatever the length of the file's: a name at the length limit
// leaves no room for a suffix.
std::string temporary_name(int attempt) {
    std::uint64_t bits = static_cast<std::uint64_t>(clock_us()) ^
                         (static_cast<std::uint64_t>(getpid()) << 40) ^
                         (static_cast<std::uint64_t>(attempt) * 0x9E3779B97F4A7C15ULL);
    // splitmix64's mixing, so that neighbouring inputs give unlike names.
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9ULL;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBULL;
    bits ^= bits >> 31;
    char name[32];
    std::snprintf(name, sizeof name, ".tessaloquine-%012llx",
                  static_cast<unsigned long long>(bits & 0xFFFFFFFFFFFFULL));
    return name;
}

mode_t creation_mode(const PathTarget& target) {
    return target.kind == PathTarget::Kind::regular ? REPLACEMENT_MODE : NEW_FILE_MODE;
}

// The content, then the old file's owner (where the process may give it) and mode, then the
// disk: a crash after the name is given finds the old file or the whole new one.
int fill(int fd, std::string_view content, const PathTarget& target) {
    if (const int error = write_all(fd, content)) return error;
    if (target.kind == PathTarget::Kind::regular) {
        // Only a privileged process may give a file away; the new file is then the writer's.
        if (fchown(fd, target.status.st_uid, target.status.st_gid) != 0) {
        }
        // After the owner: a change of owner clears the set-user-ID bits.
        if (fchmod(fd, target.status.st_mode & 07777) != 0) return errno;
    }
    return fsync(fd) == 0 ? 0 : errno;
}

// Gives the unnamed file `fd` the name `name` in `folder`; EEXIST when the name is taken.
int link_unnamed(int fd, int folder, const std::string& name) {
    char by_descriptor[32];
    std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, by_descriptor, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return errno;
    // Without /proc: the descriptor itself, which many kernels allow only a privileged
    // process.
    if (linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == ENOENT || errno == EPERM ? UNNAMED_NOT_HERE : errno;
}

// Renames the guarded `temporary` over the target's name; on failure, removes it.
int rename_into_place(const PathTarget& target, const std::string& temporary) {
    const int folder = target.folder.get();
    if (renameat(folder, temporary.c_str(), folder, target.name.c_str()) == 0) return 0;
    const int error = errno;
    unlinkat(folder, temporary.c_str(), 0);
    return error;
}

// The new file without a name until it is complete (O_TMPFILE): killed at any moment before,
// the process leaves nothing. A new name is given to it at once; an old file is replaced by
// a rename from a temporary name, which exists only between the two calls.
int write_unnamed(const PathTarget& target, std::string_view content) {
    const int folder = target.folder.get();
    OwnedFd file(openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, creation_mode(target)));
    if (!file.valid()) {
        // EISDIR from a kernel without O_TMPFILE, which then sees only O_DIRECTORY.
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? UNNAMED_NOT_HERE : errno;
    }
    if (const int error = fill(file.get(), content, target)) return error;
    if (target.kind == PathTarget::Kind::absent) {
        const int error = link_unnamed(file.get(), folder, target.name);
        // A name made meanwhile by someone else is replaced like any other.
        if (error != EEXIST) return error;
    }
    TemporaryNameGuard guard;
    for (int attempt = 0; attempt < MOST_NAME_TRIES; ++attempt) {
        const std::string temporary = temporary_name(attempt);
        guard.guard(folder, temporary);
        const int error = link_unnamed(file.get(), folder, temporary);
        if (error == EEXIST) continue;
        if (error != 0) return error;
        return rename_into_place(target, temporary);
    }
    return EEXIST;
}

// For a file system without unnamed files: the new file under a temporary name, removed on
// every failure and by the signals and ends that the guard sees.
int write_named(const PathTarget& target, std::string_view content) {
    const int folder = target.folder.get();
    TemporaryNameGuard guard;
    for (int attempt = 0; attempt < MOST_NAME_TRIES; ++attempt) {
        const std::string temporary = temporary_name(attempt);
        guard.guard(folder, temporary);
        OwnedFd file(openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            creation_mode(target)));
        if (!file.valid() && errno == EEXIST) continue;
        if (!file.valid()) return errno;
        int error = fill(file.get(), content, target);
        if (error == 0) error = file.close_now();
        if (error != 0) {
            unlinkat(folder, temporary.c_str(), 0);
            return error;
        }
        return rename_into_place(target, temporary);
    }
    return EEXIST;
}

// Connected through the name's descriptor in /proc, whose name fits in a socket address
// however long the socket's own is.
int send_to_socket(const PathTarget& target, std::string_view content) {
    const OwnedFd socket_file(openat(target.folder.get(), target.name.c_str(), O_PATH | O_CLOEXEC));
    if (!socket_file.valid()) return errno;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d", socket_file.get());
    for (const int type : {SOCK_STREAM, SOCK_SEQPACKET, SOCK_DGRAM}) {
        OwnedFd connection(socket(AF_UNIX, type | SOCK_CLOEXEC, 0));
        if (!connection.valid()) return errno;
        if (connect(connection.get(), reinterpret_cast<const sockaddr*>(&address),
                    sizeof address) != 0) {
            if (errno == EPROTOTYPE) continue;
            return errno;
        }
        if (const int error = write_all(connection.get(), content)) return error;
        return connection.close_now();
    }
    return EPROTOTYPE;
}

int write_in_place(const PathTarget& target, std::string_view content) {
    if (S_ISSOCK(target.status.st_mode)) return send_to_socket(target, content);
    // Not blocking: a FIFO that no one reads fails at once (ENXIO) instead of holding the
    // program for ever.
    OwnedFd file(openat(target.folder.get(), target.name.c_str(),
                        O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) return errno;
    struct stat opened {};
    if (fstat(file.get(), &opened) != 0) return errno;
    int flags = fcntl(file.get(), F_GETFL);
    if (flags == -1) return errno;
    flags &= ~O_NONBLOCK;
    // A regular file that a name in /proc stands for (standard output sent to a file) gets
    // the content at its end, as its other writers would.
    if (S_ISREG(opened.st_mode)) flags |= O_APPEND;
    if (fcntl(file.get(), F_SETFL, flags) != 0) return errno;
    if (const int error = write_all(file.get(), content)) return error;
    return file.close_now();
}

}  // namespace

std::string write_file(int folder_fd, const std::string& path, std::string_view content,
                       UnnamedFiles unnamed) {
    PathTarget target;
    int error = find_path_target(folder_fd, path, target);
    if (error == 0 && target.kind == PathTarget::Kind::in_place) {
        error = write_in_place(target, content);
    } else if (error == 0) {
        error = unnamed == UnnamedFiles::where_possible ? write_unnamed(target, content)
                                                        : UNNAMED_NOT_HERE;
        if (error == UNNAMED_NOT_HERE) error = write_named(target, content);
    }
    return error == 0 ? std::string() : std::strerror(error);
}

}  // namespace tq::platform
