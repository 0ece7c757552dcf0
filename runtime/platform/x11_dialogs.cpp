#include "runtime/platform/x11_dialogs.h"

#include <cstdio>
#include <string>

namespace tq::platform {

// Without a box to show, the text goes to stderr and counts as an answer other than No.
DialogAnswer X11Dialogs::show(const DialogRequest& request) {
    const std::string title(request.title);
    const std::string text(request.text);
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return DialogAnswer::closed;
}

}  // namespace tq::platform
