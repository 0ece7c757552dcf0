// Start-up's first look at the X display, so that a display the program cannot use is said
// in one line. Xlib's transport writes a refusing server's reason straight to standard
// error, once for every connection that is refused; the runtime's connections and the
// toolkit's would each write it again, and the toolkit would add a line of its own.
//
// THREADING: main thread, before any other thread starts: standard error points elsewhere
// while the connection is tried, and a thread writing to it then would lose its words.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tq::platform {

inline constexpr int EXIT_NO_DISPLAY = 1;

struct DisplayRefusal {
    // The display as Xlib reads the name: `name`, or DISPLAY's value without one; empty when
    // neither names a display.
    std::string display;
    // The server's words, on one line; empty when no server answered.
    std::string reason;
    // The process's limit when it had every file descriptor in use: then no connection can
    // open, whatever the display.
    std::optional<long> descriptor_limit;
};

class DisplayCheck {
  public:
    // Opens the display `name` (DISPLAY's when empty) and holds the connection until
    // destroyed: a server that resets when its last client leaves (one started without
    // -noreset) would otherwise reset between this connection and the program's own.
    explicit DisplayCheck(const std::string& name);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why the display could not be opened; nothing when it was.
    const std::optional<DisplayRefusal>& refusal() const { return refusal_; }

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
    std::optional<DisplayRefusal> refusal_;
};

// The line that ends the process for a refusal.
std::string refusal_line(const DisplayRefusal& refusal);

// Ends the process with EXIT_NO_DISPLAY and one line on standard error: "tessaloquine: "
// and `cause`, unless the process has every file descriptor in use or is short of memory,
// which is then the cause to name, whatever a connection or the GL concluded. From any thread; no
// static clean-up runs, since other threads may be using it.
[[noreturn]] void end_without_display(std::string_view cause);

}  // namespace tq::platform
