#include "runtime/platform/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/descriptor_text.h"

namespace tq {
namespace {

using testing::read_all;

// In a child started in `folder` with XAUTHORITY set to `authority`: what is amiss after the
// change of folder, one line each, on `out`. Never returns.
[[noreturn]] void change_folder_and_tell(const std::string& folder, const char* authority,
                                         const std::string& expected_authority, int out) {
    std::string amiss;
    if (chdir(folder.c_str()) != 0) amiss += "cannot enter the test's folder\n";
    setenv("XAUTHORITY", authority, 1);
    if (!platform::change_to_executable_folder()) amiss += "the folder did not change\n";
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    if (std::filesystem::current_path() != program.parent_path())
        amiss += "the working directory is not the program's folder\n";
    if (faccessat(platform::start_folder(), "mine", F_OK, 0) != 0)
        amiss += "the start folder does not hold the start folder's file\n";
    const char* anchored = std::getenv("XAUTHORITY");
    if (anchored == nullptr || anchored != expected_authority)
        amiss += std::string("XAUTHORITY is ") + (anchored ? anchored : "(unset)") + "\n";
    (void)!write(out, amiss.data(), amiss.size());
    _exit(0);
}

// Guards against the names a user gives being taken from the program's own folder once
// start-up has moved there: the file names the writer resolves against the start folder, and
// a relative X authority file, which the toolkit's connection reads after the change (the
// display then refuses the program).
TEST(ChangeToExecutableFolder, KeepsTheUsersNamesInTheFolderStartedFrom) {
    char pattern[] = "/tmp/tq-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const int mine = open((folder + "/mine").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(mine, 0);
    close(mine);
    struct Case {
        const char* authority;
        std::string expected;
    };
    const Case cases[] = {{"sub/cookie", folder + "/sub/cookie"},
                          {"/elsewhere/cookie", "/elsewhere/cookie"},
                          {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("XAUTHORITY=") + c.authority);
        int ends[2];
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            change_folder_and_tell(folder, c.authority, c.expected, ends[1]);
        }
        close(ends[1]);
        const std::string amiss = read_all(ends[0]);
        close(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(amiss, "");
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tq
