/*
 * Follows a path one link per turn: the folder part is opened, leaving links within it to the
 * kernel, and the last name is looked at without following it. A symlink there restarts the loop
 * with its own text; anything else ends it. `target` is assigned only when 0 is returned.
 */
#include "runtime/platform/path_target.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace tq::platform {

namespace {

bool in_proc(int folder_fd) {
    struct statfs file_system {};
    return fstatfs(folder_fd, &file_system) == 0 && file_system.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

int find_path_target(int folder_fd, const std::string& path, PathTarget& target) {
    // The folder the path is resolved against: the caller's, then each link's own.
    OwnedFd link_folder;
    int base = folder_fd;
    std::string rest = path;
    for (int links = 0;;) {
        if (rest.empty()) return ENOENT;
        const std::size_t slash = rest.rfind('/');
        // "a/b/c" splits into "a/b" and "c", "/c" into "/" and "c", and a bare "c" is looked up in
        // ".", which is `base` itself.
        const std::string folder_part = slash == std::string::npos ? "."
                                        : slash == 0               ? "/"
                                                                   : rest.substr(0, slash);
        std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
        if (name.empty()) return EISDIR;
        OwnedFd folder(openat(base, folder_part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder.valid()) return errno;
        struct stat status {};
        if (fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A dangling symlink ends here too, with the missing name it points to, so the link
            // itself is kept.
            if (errno != ENOENT) return errno;
            target = {PathTarget::Kind::absent, std::move(folder), std::move(name), {}};
            return 0;
        }
        if (S_ISLNK(status.st_mode) && in_proc(folder.get())) {
            // What the link stands for, as opening it would find it.
            if (fstatat(folder.get(), name.c_str(), &status, 0) != 0) return errno;
            if (S_ISDIR(status.st_mode)) return EISDIR;
            target = {PathTarget::Kind::in_place, std::move(folder), std::move(name), status};
            return 0;
        }
        if (S_ISLNK(status.st_mode)) {
            // The 40th link is still followed; the 41st gives ELOOP, which also ends a cycle.
            if (++links > MOST_SYMLINKS) return ELOOP;
            char text[PATH_MAX];
            const ssize_t length = readlinkat(folder.get(), name.c_str(), text, sizeof text);
            if (length < 0) return errno;
            // readlinkat cuts long text without an error, so a full buffer may hold only part of
            // it.
            if (static_cast<std::size_t>(length) == sizeof text) return ENAMETOOLONG;
            rest.assign(text, static_cast<std::size_t>(length));
            // `base` only borrows a descriptor: the link's folder must outlive this turn for the
            // next openat.
            link_folder = std::move(folder);
            base = link_folder.get();
            continue;
        }
        if (S_ISDIR(status.st_mode)) return EISDIR;
        const auto kind =
            S_ISREG(status.st_mode) ? PathTarget::Kind::regular : PathTarget::Kind::in_place;
        target = {kind, std::move(folder), std::move(name), status};
        return 0;
    }
}

}  // namespace tq::platform
