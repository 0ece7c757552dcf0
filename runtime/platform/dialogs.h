// Message boxes. Any thread may show one; it blocks only the calling thread.
#pragma once

#include <string_view>

namespace tq {

enum class DialogButtons { ok, yes_no };
enum class DialogAnswer { ok, yes, no, closed };
// above_all: stays above every other window (the fatal and Yes/No error reports).
enum class DialogLevel { normal, above_all };
// program_window: owned by the program's window once it exists; none: owned by no window.
enum class DialogOwner { none, program_window };

struct DialogRequest {
    std::string_view title;
    std::string_view text;
    DialogButtons buttons = DialogButtons::ok;
    DialogLevel level = DialogLevel::normal;
    DialogOwner owner = DialogOwner::program_window;
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual DialogAnswer show(const DialogRequest& request) = 0;
};

}  // namespace tq
