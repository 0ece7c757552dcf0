#include "runtime/platform/startup.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tq::platform {

namespace {

// Written once on the main thread before other threads start; the threads' start publishes it.
int start_folder_fd = AT_FDCWD;

// The files that the environment names and libraries open after start-up has left the start
// folder: the X authority file, read at each connection to the display (the window toolkit
// connects after the change).
constexpr const char* FILE_NAMES_IN_ENVIRONMENT[] = {"XAUTHORITY"};

// Makes a relative name in those variables absolute, from the folder the program was started
// in, `held`.
void anchor_file_names_in_environment(int held) {
    for (const char* variable : FILE_NAMES_IN_ENVIRONMENT) {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0' || value[0] == '/') continue;
        std::error_code error;
        std::filesystem::path here = std::filesystem::current_path(error);
        // A folder whose name is too long, or that was removed, is still reached by its
        // descriptor.
        if (error) here = "/proc/self/fd/" + std::to_string(held);
        setenv(variable, (here / value).c_str(), 1);
    }
}

}  // namespace

std::string executable_folder(const std::string& executable_path) {
    const auto slash = executable_path.find_last_of('/');
    if (slash == std::string::npos) return {};
    // For "/app" the slash is at 0 and the substring would be empty.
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
    anchor_file_names_in_environment(held);
    if (chdir(folder.c_str()) != 0) {
        close(held);
        return false;
    }
    start_folder_fd = held;
    return true;
}

int start_folder() { return start_folder_fd; }

}  // namespace tq::platform
