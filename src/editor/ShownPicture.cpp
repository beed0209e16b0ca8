/*
 * Pairs a picture with a drawable image reduced by a whole factor that suits the screen. An absent
 * or empty picture gets a null image.
 */
#include "editor/ShownPicture.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"

namespace nembrix {

ShownPicture ShownPicture::prepare(std::optional<Picture> picture, Size screenPixels) {
    // Starts out null, so this overload has no earlier image to draw into.
    ImagePtr fresh;
    return prepare(std::move(picture), screenPixels, fresh);
}

ShownPicture ShownPicture::prepare(std::optional<Picture> picture, Size screenPixels,
                                   ImagePtr& reusable) {
    if (!picture || picture->empty())
        return {std::move(picture), nullptr};
    const Size size{double(picture->pixelWidth()), double(picture->pixelHeight())};
    ImagePtr image = Image::fromPicture(*picture, screenReduction(size, screenPixels), reusable);
    return {std::move(picture), std::move(image)};
}

Size screenPixelSize() {
    const Screen& screen = Screen::main();
    return {screen.size.width * screen.scale, screen.size.height * screen.scale};
}

int screenReduction(Size picturePixels, Size screenPixels) {
    const double w = picturePixels.width, h = picturePixels.height;
    const double sw = screenPixels.width, sh = screenPixels.height;
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0)
        return 1;
    // Screen pixels per picture pixel when the whole picture fits, upright and turned.
    const double fit = std::max(std::min(sw / w, sh / h), std::min(sh / w, sw / h));
    if (fit >= 1)
        return 1;
    // A 4000 by 3000 picture on a 1000 by 500 screen fits at 1/6 upright and 1/8 turned; the
    // larger fit gives 6. The small addition keeps a quotient just under 6 from flooring to 5.
    return std::max(1, static_cast<int>(std::floor(1 / fit + 1e-9)));
}

}  // namespace nembrix
