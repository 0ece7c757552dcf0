#include "runtime/platform/x11_display_check.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <utility>

#include "runtime/platform/process.h"

namespace tq::platform {

namespace {

// Far more than any server's reason.
constexpr std::size_t MOST_REASON_BYTES = 512;

std::string descriptors_line(long limit) {
    return "too many open files (the limit is " + std::to_string(limit) +
           "): cannot use the display";
}

// Text from outside on one line: every run of blanks and control characters one space.
std::string one_line(std::string_view text) {
    std::string line;
    bool space_due = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F) {
            space_due = !line.empty();
            continue;
        }
        if (space_due) line += ' ';
        space_due = false;
        line += c;
    }
    return line;
}

// Standard error on a pipe for the lifetime of the object, and what was written there.
class CapturedErrors {
  public:
    CapturedErrors() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        if (saved_ < 0) return;
        // A full pipe drops the rest of a write instead of blocking the writer for ever.
        if (pipe2(pipe_.data(), O_CLOEXEC) != 0 || fcntl(pipe_[1], F_SETFL, O_NONBLOCK) != 0 ||
            dup2(pipe_[1], STDERR_FILENO) < 0) {
            restore();
        }
    }
    ~CapturedErrors() {
        restore();
        if (pipe_[0] >= 0) close(pipe_[0]);
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;

    // Puts standard error back and returns what was written to it meanwhile.
    std::string take() {
        restore();
        std::string text;
        if (pipe_[0] < 0) return text;
        std::array<char, MOST_REASON_BYTES> buffer{};
        fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        const ssize_t length = read(pipe_[0], buffer.data(), buffer.size());
        if (length > 0) text.assign(buffer.data(), static_cast<std::size_t>(length));
        close(pipe_[0]);
        pipe_[0] = -1;
        return text;
    }

  private:
    void restore() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
        if (pipe_[1] >= 0) {
            close(pipe_[1]);
            pipe_[1] = -1;
        }
    }

    int saved_ = -1;
    std::array<int, 2> pipe_{-1, -1};
};

}  // namespace

struct DisplayCheck::Connection {
    explicit Connection(Display* opened) : display(opened) {}
    ~Connection() { XCloseDisplay(display); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display;
};

DisplayCheck::DisplayCheck(const std::string& name) {
    const char* asked = name.empty() ? nullptr : name.c_str();
    CapturedErrors errors;
    Display* display = XOpenDisplay(asked);
    if (display != nullptr) {
        connection_ = std::make_unique<Connection>(display);
        return;
    }
    DisplayRefusal refusal;
    // Asked while the capture still holds its descriptors: a limit they fill is too low for
    // the program's own connections anyway.
    long limit = 0;
    if (out_of_file_descriptors(&limit)) refusal.descriptor_limit = limit;
    refusal.reason = one_line(errors.take());
    // A name with a line break in it must not break the line.
    refusal.display = one_line(XDisplayName(asked));
    refusal_ = std::move(refusal);
}

DisplayCheck::~DisplayCheck() = default;

std::string refusal_line(const DisplayRefusal& refusal) {
    if (refusal.descriptor_limit) return descriptors_line(*refusal.descriptor_limit);
    if (refusal.display.empty()) return "cannot open an X display: DISPLAY is not set";
    std::string line = "cannot open the X display '" + refusal.display + "'";
    if (!refusal.reason.empty()) line += ": " + refusal.reason;
    return line;
}

void end_without_display(std::string_view cause) {
    long limit = 0;
    if (out_of_file_descriptors(&limit)) {
        std::fprintf(stderr, "tessaloquine: %s\n", descriptors_line(limit).c_str());
        exit_process(EXIT_NO_DISPLAY);
    }
    if (short_of_memory()) {
        // A fixed buffer: the heap may be what is missing.
        char what[320];
        std::snprintf(what, sizeof what, "cannot use the display (%.*s)",
                      static_cast<int>(cause.size()), cause.data());
        end_out_of_memory(what);
    }
    std::fprintf(stderr, "tessaloquine: %.*s\n", static_cast<int>(cause.size()), cause.data());
    exit_process(EXIT_NO_DISPLAY);
}

}  // namespace tq::platform
