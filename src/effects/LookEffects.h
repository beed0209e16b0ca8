#pragma once

#include <memory>
#include <string>

#include "effects/ESEffect.h"
#include "effects/LookupTable.h"

namespace nembrix {

// A look: one lookup through its table, at full strength. The application's own looks
// (ESLookWarm and the others) and the named looks "Amatorka" and "Miss Etikate" all work this way
// and differ only in their table and stored name.
class LookupLookEffect final : public ESEffect {
  public:
    LookupLookEffect(std::string storedName, std::shared_ptr<const LookupTable> table);

    const char* storedName() const override { return storedName_.c_str(); }
    cv::Mat filter(const cv::Mat& rgba) const override;

  private:
    std::string storedName_;
    std::shared_ptr<const LookupTable> table_;
};

// "Soft Elegance": lookup, a soft 9-tap glow, a 14 % mix towards the glow, and a second lookup.
class SoftEleganceEffect final : public ESEffect {
  public:
    SoftEleganceEffect(std::shared_ptr<const LookupTable> first,
                       std::shared_ptr<const LookupTable> second);

    const char* storedName() const override { return "SoftEleganceEffect"; }
    cv::Mat filter(const cv::Mat& rgba) const override;

  private:
    std::shared_ptr<const LookupTable> first_;
    std::shared_ptr<const LookupTable> second_;
};

// Table file of a look by its stored name ("lookup_warm.png" for "ESLookWarm"); empty for names
// that are not single-table looks.
std::string lookupPictureForLook(const std::string& storedName);

}  // namespace nembrix
