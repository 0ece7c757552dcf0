#include "runtime/window/freeglut/freeglut_keys.h"

// The toolkit's key numbers only: nothing of it is called here.
#include <GL/freeglut.h>

#include "runtime/input/keyboard.h"

namespace tq::freeglut {

namespace {

struct SpecialKey {
    int toolkit_key;
    std::int32_t code;
};

constexpr SpecialKey SPECIAL_KEYS[] = {
    {GLUT_KEY_F1, KEY_F1},
    {GLUT_KEY_F2, KEY_F2},
    {GLUT_KEY_F3, KEY_F3},
    {GLUT_KEY_F4, KEY_F4},
    {GLUT_KEY_F5, KEY_F5},
    {GLUT_KEY_F6, KEY_F6},
    {GLUT_KEY_F7, KEY_F7},
    {GLUT_KEY_F8, KEY_F8},
    {GLUT_KEY_F9, KEY_F9},
    {GLUT_KEY_F10, KEY_F10},
    {GLUT_KEY_F11, KEY_F11},
    {GLUT_KEY_F12, KEY_F12},
    {GLUT_KEY_LEFT, KEY_LEFT},
    {GLUT_KEY_UP, KEY_UP},
    {GLUT_KEY_RIGHT, KEY_RIGHT},
    {GLUT_KEY_DOWN, KEY_DOWN},
    {GLUT_KEY_PAGE_UP, KEY_PAGE_UP},
    {GLUT_KEY_PAGE_DOWN, KEY_PAGE_DOWN},
    {GLUT_KEY_HOME, KEY_HOME},
    {GLUT_KEY_END, KEY_END},
    {GLUT_KEY_INSERT, KEY_INSERT},
    {GLUT_KEY_SHIFT_L, KEY_LEFT_SHIFT},
    {GLUT_KEY_SHIFT_R, KEY_RIGHT_SHIFT},
    {GLUT_KEY_CTRL_L, KEY_LEFT_CTRL},
    {GLUT_KEY_CTRL_R, KEY_RIGHT_CTRL},
    {GLUT_KEY_ALT_L, KEY_LEFT_ALT},
    {GLUT_KEY_ALT_R, KEY_RIGHT_ALT},
};

// The characters the toolkit reports for Ctrl with a letter (1 to 26) or with Enter (a line
// feed), and for Delete.
constexpr std::int32_t TOOLKIT_CTRL_A = 1;
constexpr std::int32_t TOOLKIT_CTRL_Z = 26;
constexpr std::int32_t TOOLKIT_CTRL_ENTER = 10;
constexpr std::int32_t TOOLKIT_DELETE = 127;

}  // namespace

std::int32_t char_key_code(unsigned char key, ToolkitModifiers modifiers) {
    std::int32_t code = key;
    if (modifiers.ctrl) {
        // The toolkit reports Ctrl+letter as a control character; the table wants the letter.
        if (code == TOOLKIT_CTRL_ENTER) {
            code = KEY_ENTER;
        } else if (code >= TOOLKIT_CTRL_A && code <= TOOLKIT_CTRL_Z) {
            code += (modifiers.shift ? 'A' : 'a') - TOOLKIT_CTRL_A;
        }
    }
    return code == TOOLKIT_DELETE ? KEY_DELETE : code;
}

std::optional<std::int32_t> special_key_code(int key) {
    for (const SpecialKey& special : SPECIAL_KEYS) {
        if (special.toolkit_key == key) return special.code;
    }
    return std::nullopt;
}

std::int32_t pause_key_code(bool with_ctrl) { return with_ctrl ? KEY_BREAK : KEY_PAUSE; }

}  // namespace tq::freeglut
