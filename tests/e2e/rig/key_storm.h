// Random raw key events into an X server through XTest: every key code the server has,
// except those that end the program or change its window, pressed and released at random.
// Keys without a key symbol and keys the runtime does not know are part of the storm.
//
// THREADING: the test thread only; the storm has its own connection to the server.
#pragma once

#include <random>
#include <set>
#include <string>
#include <vector>

struct _XDisplay;

namespace tq::e2e {

class KeyStorm {
  public:
    // Throws std::runtime_error when the display cannot be opened or has no XTest.
    KeyStorm(const std::string& display_name, unsigned seed);
    // Releases the keys still down.
    ~KeyStorm();
    KeyStorm(const KeyStorm&) = delete;
    KeyStorm& operator=(const KeyStorm&) = delete;

    std::size_t key_count() const { return codes_.size(); }
    // `count` events; a key already down is mostly released, sometimes pressed again as
    // auto-repeat does. Waits until the server has taken them.
    void blow(int count);
    void release_all();

  private:
    _XDisplay* display_ = nullptr;
    std::mt19937 random_;
    std::vector<unsigned char> codes_;
    std::set<unsigned char> down_;
};

}  // namespace tq::e2e
