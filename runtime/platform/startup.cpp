#include "runtime/platform/startup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tq::platform {

namespace {

// Written once on the main thread before other threads start; the threads' start publishes it.
int start_folder_fd = AT_FDCWD;

}  // namespace

std::string executable_folder(const std::string& executable_path) {
    const auto slash = executable_path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : executable_path.substr(0, slash);
}

void turn_off_gl_shader_cache() { setenv("MESA_SHADER_CACHE_DISABLE", "true", 0); }

bool change_to_executable_folder() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::string folder = executable_folder(path.string());
    if (folder.empty()) return false;
    const int held = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (held < 0) return false;
    if (chdir(folder.c_str()) != 0) {
        close(held);
        return false;
    }
    start_folder_fd = held;
    return true;
}

int start_folder() { return start_folder_fd; }

}  // namespace tq::platform
