#include "runtime/input/system_keys.h"

#include "runtime/input/keyboard.h"

namespace tq {

namespace {

// A rule's code that every key matches.
constexpr std::int32_t ANY_KEY = -1;

enum class Needs { nothing, ctrl, alt };
enum class During { either, pause };

struct SystemKeyRule {
    const char* name;
    std::int32_t code;
    Needs held;
    During during;
    SystemKeyAction action;
};

// Tried in order, and the first that applies wins, so the order is behaviour: an end is never
// held up by a pause, a pause key pauses again rather than resuming, and during a pause every
// other key, Alt+Enter too, does nothing but resume.
constexpr SystemKeyRule SYSTEM_KEY_RULES[] = {
    {"Break ends", KEY_BREAK, Needs::nothing, During::either, SystemKeyAction::end},
    {"Alt+F4 ends", KEY_F4, Needs::alt, During::either, SystemKeyAction::end},
    {"Pause pauses", KEY_PAUSE, Needs::nothing, During::either, SystemKeyAction::pause},
    {"Ctrl+Num Lock pauses", KEY_NUM_LOCK, Needs::ctrl, During::either, SystemKeyAction::pause},
    {"any other key ends a pause", ANY_KEY, Needs::nothing, During::pause, SystemKeyAction::resume},
    {"Alt+Enter steps the presentation mode", KEY_ENTER, Needs::alt, During::either,
     SystemKeyAction::step_presentation_mode},
};

bool applies(const SystemKeyRule& rule, std::int32_t code, HeldModifiers held, bool paused) {
    if (rule.code != ANY_KEY && rule.code != code) return false;
    if (rule.held == Needs::ctrl && !held.ctrl) return false;
    if (rule.held == Needs::alt && !held.alt) return false;
    return rule.during == During::either || paused;
}

}  // namespace

SystemKeyAction system_key_action(std::int32_t code, HeldModifiers held, bool paused) {
    for (const SystemKeyRule& rule : SYSTEM_KEY_RULES) {
        if (applies(rule, code, held, paused)) return rule.action;
    }
    return SystemKeyAction::queue;
}

}  // namespace tq
