/*
 * Makes a uniquely named temporary file whose descriptor takes the output while text() reads it
 * back by path, and removes it with the object.
 */
#include "tests/e2e/rig/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tq::e2e {

OutputFile::OutputFile() {
    const char* folder = std::getenv("TMPDIR");
    std::string pattern =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/tq-e2e-XXXXXX";
    // mkostemp writes the chosen name over the Xs, so it needs a writable, terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error(std::string("cannot make a temporary file: ") +
                                 std::strerror(errno));
    }
    path_ = name.data();
}

OutputFile::~OutputFile() {
    close(fd_);
    unlink(path_.c_str());
}

std::string OutputFile::text() const {
    // A separate open starts at the beginning and leaves the offset of fd_ alone.
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace tq::e2e
