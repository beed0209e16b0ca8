#pragma once

#include <opencv2/core.hpp>

namespace nembrix {

// One effect of the catalogue: a colour or neighbourhood operation on a picture, with the
// parameters it holds. Effects are computed on the CPU.
class ESEffect {
  public:
    virtual ~ESEffect() = default;

    // The name under which the effect is stored in effect files and created again.
    virtual const char* storedName() const = 0;

    // Filters red-green-blue-alpha pixels (8 bits each, continuous) and returns a new matrix of
    // the same size and type. Never changes `rgba`.
    virtual cv::Mat filter(const cv::Mat& rgba) const = 0;

    // When the effect maps each byte of every channel, alpha included, through one 256-entry
    // table (1x256, 8 bits), that table, and filter() is exactly that mapping; empty otherwise.
    // Holders use it to filter pictures of other channel layouts without converting them first.
    virtual cv::Mat channelTable() const { return {}; }
};

}  // namespace nembrix
