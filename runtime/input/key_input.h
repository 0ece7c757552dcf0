// What the window's key callbacks feed. The keyboard implements it.
//
// THREADING: called on the main thread, from the toolkit's key callbacks and from the
// toolkit window hook (Pause, Break).
#pragma once

namespace tq {

struct ToolkitModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

class KeyInput {
  public:
    virtual ~KeyInput() = default;
    // A character key as the toolkit reports it, with the modifiers it reports beside it.
    virtual void char_key_event(unsigned char key, bool pressed, ToolkitModifiers modifiers) = 0;
    // A special key by the toolkit's key value (F1 = 1, Left = 100, Shift_L = 112 and so on).
    virtual void special_key_event(int key, bool pressed) = 0;
    // The Pause key, or Ctrl+Break when with_ctrl, which the toolkit does not report.
    virtual void pause_key_event(bool with_ctrl, bool pressed) = 0;
};

}  // namespace tq
