#include "runtime/platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/platform/process.h"
#include "tests/support/descriptor_text.h"

namespace tq {
namespace {

using platform::UnnamedFiles;

constexpr const char* NEW_CONTENT = "<svg>the new picture</svg>\n";
constexpr const char* OLD_CONTENT = "the old content\n";
constexpr mode_t TEST_UMASK = 022;
// What a new file gets: the mode any program asks for, less the umask.
constexpr mode_t NEW_FILE_MODE = 0666 & ~TEST_UMASK;
constexpr uid_t NOBODY = 65534;

// A folder of the test's own, held as the writer is given the start folder.
class TestFolder {
  public:
    TestFolder() {
        char pattern[] = "/tmp/tq-file-write-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
        fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~TestFolder() {
        close(fd);
        std::system(("rm -rf '" + path + "'").c_str());
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string at(const std::string& name) const { return path + "/" + name; }

    std::string path;
    int fd = -1;
};

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {"(no folder)"};
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
}

using testing::read_all;

std::string file_text(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "(cannot open)";
    std::string text = read_all(fd);
    close(fd);
    return text;
}

void put_file(const std::string& path, const std::string& text, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat status_of(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) status.st_mode = 0;
    return status;
}

std::string link_text(const std::string& path) {
    char text[4096];
    const ssize_t length = readlink(path.c_str(), text, sizeof text);
    return length < 0 ? "(not a link)" : std::string(text, static_cast<std::size_t>(length));
}

// Reads what a FIFO's, a pipe's or a socket's other end receives, on a thread of its own.
class Receiver {
  public:
    enum class Kind {
        pipe,      // reads to the end
        fifo,      // the same once a writer has come: before, the end is only its absence
        listener,  // takes one connection and reads it to its end
    };
    // Takes `fd`, already open.
    Receiver(int fd, Kind kind) : fd_(fd), reader_([this, kind] { receive(kind); }) {}
    ~Receiver() {
        if (reader_.joinable()) reader_.join();
        close(fd_);
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    // Once the writer has closed its end.
    std::string text() {
        if (reader_.joinable()) reader_.join();
        return text_;
    }

  private:
    void receive(Kind kind) {
        if (kind == Kind::listener) {
            pollfd waiting{fd_, POLLIN, 0};
            if (poll(&waiting, 1, GIVE_UP_MS) != 1) return;
            const int connection = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) return;
            text_ = read_all(connection);
            close(connection);
            return;
        }
        const auto give_up =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(GIVE_UP_MS);
        do {
            text_ += read_all(fd_);
            if (!text_.empty() || kind == Kind::pipe) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < give_up);
    }

    // A writer that never comes is a failure of the case, not a test that hangs.
    static constexpr int GIVE_UP_MS = 5000;

    int fd_;
    std::string text_;
    std::thread reader_;
};

// The devices a case writes to. Root may replace what is in /dev: its cases write to nodes of
// their own, so that a writer that replaces a device damages no more than the test's folder.
const dev_t NULL_DEVICE = makedev(1, 3);
const dev_t FULL_DEVICE = makedev(1, 7);

bool own_devices() { return geteuid() == 0; }

void make_device(const TestFolder& f, const char* name, dev_t device) {
    if (own_devices()) {
        ASSERT_EQ(mknod(f.at(name).c_str(), S_IFCHR | 0666, device), 0);
    }
}

std::string device_path(const char* name, dev_t device) {
    if (own_devices()) return name;
    return device == NULL_DEVICE ? "/dev/null" : "/dev/full";
}

std::string device_path(const TestFolder& f, const char* name, dev_t device) {
    return own_devices() ? f.at(name) : device_path(name, device);
}

std::set<std::string> devices_in_folder(std::set<std::string> names) {
    return own_devices() ? names : std::set<std::string>{};
}

// One target: what is there before, the name given, and what must be there after.
struct TargetCase {
    const char* name;
    std::function<void(const TestFolder&)> set_up;
    std::function<std::string()> path;  // relative to the folder, or absolute
    const char* failure;                // empty when the write must work
    std::function<void(const TestFolder&)> check;
    std::set<std::string> after;  // every name in the folder afterwards
};

std::function<std::string()> named(const std::string& path) {
    return [path] { return path; };
}

// The descriptor the cases that write into one leave open: read by their checks.
int pipe_ends[2] = {-1, -1};
int open_file = -1;
std::unique_ptr<Receiver> receiver;

std::vector<TargetCase> target_cases() {
    const std::string long_name(NAME_MAX, 'n');
    const std::string longer_name(NAME_MAX + 1, 'n');
    return {
        {"a new name",
         [](const TestFolder&) {},
         named("plot.svg"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(file_text(f.at("plot.svg")), NEW_CONTENT);
             EXPECT_EQ(status_of(f.at("plot.svg")).st_mode, S_IFREG | NEW_FILE_MODE);
             EXPECT_EQ(access("plot.svg", F_OK), -1) << "written to the working directory";
         },
         {"plot.svg"}},
        {"a file of mode 600 with a second hard link, another user's",
         [](const TestFolder& f) {
             put_file(f.at("plot.svg"), OLD_CONTENT, 0600);
             ASSERT_EQ(link(f.at("plot.svg").c_str(), f.at("other.svg").c_str()), 0);
             if (geteuid() == 0) {
                 ASSERT_EQ(lchown(f.at("plot.svg").c_str(), NOBODY, NOBODY), 0);
             }
         },
         named("plot.svg"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(file_text(f.at("plot.svg")), NEW_CONTENT);
             EXPECT_EQ(status_of(f.at("plot.svg")).st_mode, S_IFREG | 0600);
             if (geteuid() == 0) {
                 EXPECT_EQ(status_of(f.at("plot.svg")).st_uid, NOBODY);
             }
             EXPECT_EQ(file_text(f.at("other.svg")), OLD_CONTENT) << "replaced whole";
         },
         {"plot.svg", "other.svg"}},
        {"a symlink to a file in another folder",
         [](const TestFolder& f) {
             ASSERT_EQ(mkdir(f.at("sub").c_str(), 0755), 0);
             put_file(f.at("sub/target.svg"), OLD_CONTENT, 0640);
             ASSERT_EQ(symlink("sub/target.svg", f.at("link.svg").c_str()), 0);
         },
         named("link.svg"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(link_text(f.at("link.svg")), "sub/target.svg");
             EXPECT_EQ(file_text(f.at("sub/target.svg")), NEW_CONTENT);
             EXPECT_EQ(status_of(f.at("sub/target.svg")).st_mode, S_IFREG | 0640);
             EXPECT_EQ(entries(f.at("sub")), std::set<std::string>{"target.svg"});
         },
         {"link.svg", "sub"}},
        {"a chain of symlinks, one of them absolute",
         [](const TestFolder& f) {
             put_file(f.at("c.svg"), OLD_CONTENT, 0644);
             ASSERT_EQ(symlink(f.at("c.svg").c_str(), f.at("b.svg").c_str()), 0);
             ASSERT_EQ(symlink("b.svg", f.at("a.svg").c_str()), 0);
         },
         named("a.svg"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(link_text(f.at("a.svg")), "b.svg");
             EXPECT_EQ(link_text(f.at("b.svg")), f.at("c.svg"));
             EXPECT_EQ(file_text(f.at("c.svg")), NEW_CONTENT);
         },
         {"a.svg", "b.svg", "c.svg"}},
        {"a symlink to a name not yet there",
         [](const TestFolder& f) { ASSERT_EQ(symlink("new.svg", f.at("link.svg").c_str()), 0); },
         named("link.svg"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(link_text(f.at("link.svg")), "new.svg");
             EXPECT_EQ(file_text(f.at("new.svg")), NEW_CONTENT);
             EXPECT_EQ(status_of(f.at("new.svg")).st_mode, S_IFREG | NEW_FILE_MODE);
         },
         {"link.svg", "new.svg"}},
        {"a loop of symlinks",
         [](const TestFolder& f) {
             ASSERT_EQ(symlink("b", f.at("a").c_str()), 0);
             ASSERT_EQ(symlink("a", f.at("b").c_str()), 0);
         },
         named("a"),
         "Too many levels of symbolic links",
         [](const TestFolder& f) { EXPECT_EQ(link_text(f.at("a")), "b"); },
         {"a", "b"}},
        {"a folder",
         [](const TestFolder& f) { ASSERT_EQ(mkdir(f.at("d").c_str(), 0755), 0); },
         named("d"),
         "Is a directory",
         [](const TestFolder& f) { EXPECT_TRUE(entries(f.at("d")).empty()); },
         {"d"}},
        {"a name ending in a slash",
         [](const TestFolder&) {},
         named("new/"),
         "Is a directory",
         [](const TestFolder&) {},
         {}},
        {"a name in a folder that is not there",
         [](const TestFolder&) {},
         named("no-such-folder/plot.svg"),
         "No such file or directory",
         [](const TestFolder&) {},
         {}},
        {"a name at the length limit",
         [](const TestFolder&) {},
         named(long_name),
         "",
         [long_name](const TestFolder& f) { EXPECT_EQ(file_text(f.at(long_name)), NEW_CONTENT); },
         {long_name}},
        {"a name past the length limit",
         [](const TestFolder&) {},
         named(longer_name),
         "File name too long",
         [](const TestFolder&) {},
         {}},
        {"the null device", [](const TestFolder& f) { make_device(f, "null", NULL_DEVICE); },
         [] { return device_path("null", NULL_DEVICE); }, "",
         [](const TestFolder& f) {
             EXPECT_EQ(status_of(device_path(f, "null", NULL_DEVICE)).st_rdev, NULL_DEVICE);
         },
         devices_in_folder({"null"})},
        {"the full device", [](const TestFolder& f) { make_device(f, "full", FULL_DEVICE); },
         [] { return device_path("full", FULL_DEVICE); }, "No space left on device",
         [](const TestFolder& f) {
             EXPECT_EQ(status_of(device_path(f, "full", FULL_DEVICE)).st_rdev, FULL_DEVICE);
         },
         devices_in_folder({"full"})},
        {"a FIFO that is read",
         [](const TestFolder& f) {
             ASSERT_EQ(mkfifo(f.at("fifo").c_str(), 0644), 0);
             const int reader = open(f.at("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
             fcntl(reader, F_SETFL, 0);
             receiver = std::make_unique<Receiver>(reader, Receiver::Kind::fifo);
         },
         named("fifo"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(receiver->text(), NEW_CONTENT);
             EXPECT_TRUE(S_ISFIFO(status_of(f.at("fifo")).st_mode));
         },
         {"fifo"}},
        {"a FIFO that no one reads",
         [](const TestFolder& f) { ASSERT_EQ(mkfifo(f.at("fifo").c_str(), 0644), 0); },
         named("fifo"),
         "No such device or address",
         [](const TestFolder& f) { EXPECT_TRUE(S_ISFIFO(status_of(f.at("fifo")).st_mode)); },
         {"fifo"}},
        {"a socket that listens",
         [](const TestFolder& f) {
             const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", f.at("socket").c_str());
             ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                       0);
             ASSERT_EQ(listen(listener, 1), 0);
             receiver = std::make_unique<Receiver>(listener, Receiver::Kind::listener);
         },
         named("socket"),
         "",
         [](const TestFolder& f) {
             EXPECT_EQ(receiver->text(), NEW_CONTENT);
             EXPECT_TRUE(S_ISSOCK(status_of(f.at("socket")).st_mode));
         },
         {"socket"}},
        {"standard output's name, a pipe",
         [](const TestFolder&) {
             ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
             receiver = std::make_unique<Receiver>(pipe_ends[0], Receiver::Kind::pipe);
         },
         [] { return "/dev/fd/" + std::to_string(pipe_ends[1]); },
         "",
         [](const TestFolder&) {
             close(pipe_ends[1]);
             EXPECT_EQ(receiver->text(), NEW_CONTENT);
         },
         {}},
        {"standard output's name, a file that has some output already",
         [](const TestFolder& f) {
             open_file = open(f.at("out.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
             ASSERT_EQ(write(open_file, OLD_CONTENT, std::strlen(OLD_CONTENT)),
                       static_cast<ssize_t>(std::strlen(OLD_CONTENT)));
         },
         [] { return "/proc/self/fd/" + std::to_string(open_file); },
         "",
         [](const TestFolder& f) {
             close(open_file);
             EXPECT_EQ(file_text(f.at("out.txt")), std::string(OLD_CONTENT) + NEW_CONTENT);
         },
         {"out.txt"}},
    };
}

// Guards against a write that replaces whatever is at the name with a regular file (a
// device, a FIFO whose reader never gets a byte, a symlink turned into a file, a file that
// loses its mode), a name at the length limit that fails for a longer temporary one, a
// relative name taken from the working directory, and anything left beside the file, after
// a success or a failure, whichever way the new file is made.
TEST(WriteFile, EachKindOfTargetGetsWhatAUserMeans) {
    const mode_t old_umask = umask(TEST_UMASK);
    for (const UnnamedFiles way : {UnnamedFiles::where_possible, UnnamedFiles::never}) {
        for (const TargetCase& c : target_cases()) {
            SCOPED_TRACE(std::string(c.name) +
                         (way == UnnamedFiles::never ? ", under a temporary name" : ""));
            TestFolder folder;
            ASSERT_NO_FATAL_FAILURE(c.set_up(folder));
            const std::string failure = platform::write_file(folder.fd, c.path(), NEW_CONTENT, way);
            EXPECT_EQ(failure, c.failure);
            c.check(folder);
            EXPECT_EQ(entries(folder.path), c.after);
            receiver.reset();
        }
    }
    umask(old_umask);
}

// The first name beginning with a temporary name's prefix in `folder`, or empty.
std::string temporary_in(const std::string& folder) {
    for (const std::string& name : entries(folder)) {
        if (name.rfind(".tessaloquine-", 0) == 0) return name;
    }
    return {};
}

// Whether process `pid` has a file without a name open in `folder` (O_TMPFILE's look in
// /proc), or a temporary name is there: a write is under way.
bool write_under_way(pid_t pid, const std::string& folder) {
    if (!temporary_in(folder).empty()) return true;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (link_text(fds + "/" + entry->d_name).rfind(folder + "/#", 0) == 0) found = true;
    }
    closedir(dir);
    return found;
}

// Guards against a rename that fails after the temporary file exists and leaves it behind
// (a folder with the sticky bit, where only a file's owner may replace it: /tmp).
TEST(WriteFile, AFailedRenameLeavesNothingBehind) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to write as another user";
    for (const UnnamedFiles way : {UnnamedFiles::where_possible, UnnamedFiles::never}) {
        SCOPED_TRACE(way == UnnamedFiles::never ? "under a temporary name" : "without a name");
        TestFolder folder;
        ASSERT_EQ(chmod(folder.path.c_str(), 0755), 0);
        const std::string sticky = folder.at("sticky");
        ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
        ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
        put_file(sticky + "/plot.svg", OLD_CONTENT, 0666);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(2);
            const std::string failure =
                platform::write_file(folder.fd, "sticky/plot.svg", NEW_CONTENT, way);
            (void)!write(ends[1], failure.data(), failure.size());
            _exit(0);
        }
        close(ends[1]);
        const std::string failure = read_all(ends[0]);
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(failure, "Operation not permitted");
        EXPECT_EQ(entries(sticky), std::set<std::string>{"plot.svg"});
        EXPECT_EQ(file_text(sticky + "/plot.svg"), OLD_CONTENT);
    }
}

struct EndCase {
    const char* name;
    UnnamedFiles way;
    int signal;  // 0: another thread ends the process through exit_process (a lost display)
};

// Guards against a write cut short by the process's end leaving its temporary file behind:
// SIGKILL, which nothing catches, while the file has no name; SIGTERM, SIGHUP and the
// process's own end (a lost X server) under a temporary name too.
TEST(WriteFile, AProcessEndedDuringTheWriteLeavesNothingBehind) {
    constexpr std::size_t BIG_BYTES = std::size_t{64} << 20;
    constexpr auto UNDER_WAY_BOUND = std::chrono::seconds(10);
    const EndCase cases[] = {
        {"SIGKILL", UnnamedFiles::where_possible, SIGKILL},
        {"SIGTERM", UnnamedFiles::where_possible, SIGTERM},
        {"a lost display", UnnamedFiles::where_possible, 0},
        {"SIGTERM, under a temporary name", UnnamedFiles::never, SIGTERM},
        {"SIGHUP, under a temporary name", UnnamedFiles::never, SIGHUP},
        {"a lost display, under a temporary name", UnnamedFiles::never, 0},
    };
    const std::string big(BIG_BYTES, 'x');
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        put_file(folder.at("plot.svg"), OLD_CONTENT, 0644);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.signal == 0) {
                std::thread([&] {
                    while (!write_under_way(getpid(), folder.path)) {
                        std::this_thread::sleep_for(std::chrono::microseconds(100));
                    }
                    platform::exit_process(1);
                }).detach();
            }
            static_cast<void>(platform::write_file(folder.fd, "plot.svg", big, c.way));
            _exit(0);
        }
        if (c.signal != 0) {
            const auto give_up = std::chrono::steady_clock::now() + UNDER_WAY_BOUND;
            bool under_way = false;
            while (!(under_way = write_under_way(child, folder.path)) &&
                   std::chrono::steady_clock::now() < give_up) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            EXPECT_TRUE(under_way) << "the write was not seen under way";
            kill(child, c.signal);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_EQ(entries(folder.path), std::set<std::string>{"plot.svg"});
        const std::string text = file_text(folder.at("plot.svg"));
        EXPECT_TRUE(text == OLD_CONTENT || text == big) << "a part-written file";
    }
}

}  // namespace
}  // namespace tq
