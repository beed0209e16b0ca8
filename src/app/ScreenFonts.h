#pragma once

#include <span>

#include "platform/RunLoop.h"
#include "platform/Text.h"

namespace nembrix {

// A font the screens set, with the characters they show in it.
struct ScreenFont {
    Font font;
    const char* sample;
};

// Every font the screens and the platform's bars set (labels that shrink their text to fit are
// left to their first use).
std::span<const ScreenFont> screenFonts();

// Prepares all of them on the calling thread at once (see prepareFont).
void prepareScreenFonts(double scale);

// Prepares them on the main thread one per turn of the loop, two frames apart, from `delay` seconds
// on: each turn stays well within a frame's budget, and text a screen first shows later (the
// processing screen, the editor) no longer loads fonts within one frame. What is left when it is
// destroyed is dropped.
class ScreenFontsInTurns {
  public:
    ScreenFontsInTurns(double scale, double delay);
    ~ScreenFontsInTurns();
    ScreenFontsInTurns(const ScreenFontsInTurns&) = delete;
    ScreenFontsInTurns& operator=(const ScreenFontsInTurns&) = delete;

    size_t preparedCount() const { return next_; }
    bool isDone() const { return next_ == screenFonts().size(); }

  private:
    void prepareNext();

    double scale_;
    size_t next_ = 0;
};

}  // namespace nembrix
