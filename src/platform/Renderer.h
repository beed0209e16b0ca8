#pragma once

#include <functional>

#include <string>

#include "platform/BitmapContext.h"
#include "platform/View.h"

namespace nembrix {

// Where a view tree is shown. The headless renderer draws into a bitmap; a window backend would
// draw into its window's surface the same way.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void render(View& root) = 0;
};

// Draws `view` and its subtree into `cr`, whose user space is the view's superview's bounds
// space. `scale` is pixels per point (for shadows and blur).
void renderView(cairo_t* cr, View& view, double scale);

// Called with the root of every tree a BitmapRenderer draws, once it is laid out (none: nothing
// is called): a test looks at each drawn state's views this way.
void setBitmapRenderInspector(std::function<void(View& root)> inspector);

class BitmapRenderer : public Renderer {
  public:
    BitmapRenderer(Size sizeInPoints, double scale) : context_(sizeInPoints, scale) {}
    // Lays the tree out, then draws it at the current time of the main run loop.
    void render(View& root) override;
    BitmapContext& context() { return context_; }

  private:
    BitmapContext context_;
};

// Renders the tree of `root` at `scale` into a PNG file; false when it cannot be written.
bool writeSnapshotPng(View& root, double scale, const std::string& path);

}  // namespace nembrix
