#pragma once

#include "platform/Screen.h"

namespace nembrix {

// Gives the main screen another scale for the life of the object (a test's), then the old one.
class ScopedScreenScale {
  public:
    explicit ScopedScreenScale(double scale) : saved_(Screen::main().scale) { set(scale); }
    ~ScopedScreenScale() { Screen::main().scale = saved_; }
    ScopedScreenScale(const ScopedScreenScale&) = delete;
    ScopedScreenScale& operator=(const ScopedScreenScale&) = delete;
    void set(double scale) { Screen::main().scale = scale; }

  private:
    double saved_;
};

}  // namespace nembrix
