#include "effects/EffectSampling.h"

namespace nembrix::effects {

void forEachRowRange(int rows, const std::function<void(int, int)>& body) {
    if (rows <= 0) {
        return;
    }
    // Stripes of a few dozen rows keep the per-stripe overhead small and still balance cores.
    const double stripes = std::max(1, rows / 32);
    cv::parallel_for_(
        cv::Range(0, rows), [&](const cv::Range& range) { body(range.start, range.end); }, stripes);
}

}  // namespace nembrix::effects
