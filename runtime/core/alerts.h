// The "Alert" message boxes of start-up and the display: OK only, owned by no window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/platform/dialogs.h"

namespace tq {

inline void show_alert(Dialogs& dialogs, std::string_view text) {
    dialogs.show({"Alert", text, DialogButtons::ok, DialogLevel::normal, DialogOwner::none});
}

inline void show_alert_number(Dialogs& dialogs, std::int32_t n) {
    show_alert(dialogs, std::to_string(n));
}

}  // namespace tq
