#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effects/ESEffect.h"
#include "effects/EffectCatalogue.h"
#include "imageio/Picture.h"

namespace nembrix {

// One effect of a holder with the value the user chose for it (before the catalogue's mapping).
class ESEffectsQueueItem {
  public:
    ESEffectsQueueItem(std::unique_ptr<ESEffect> filter, float value)
        : _filter(std::move(filter)), _value(value) {}

    ESEffect& filter() { return *_filter; }
    const ESEffect& filter() const { return *_filter; }
    float value() const { return _value; }
    void setValue(float value) { _value = value; }

  private:
    std::unique_ptr<ESEffect> _filter;  // never null
    float _value;
};

// The effect of one image set (or of one preview): an ordered list that every change leaves with
// exactly one item, of which only the first is ever applied, reported or edited. An empty holder
// leaves pictures unchanged.
//
// processImage() runs under the holder's own lock; the other operations take none (the editor
// changes a set's holder from the main thread only, previews use holders of their own).
class ESEffectsQueue {
  public:
    ESEffectsQueue() = default;
    ESEffectsQueue(const ESEffectsQueue&) = delete;
    ESEffectsQueue& operator=(const ESEffectsQueue&) = delete;

    // Display name of a code; "Default" for codes outside 0..85.
    static const char* getFilterName(EffectType code);
    // Slider range and default of a code; false (and all three 0) for codes without a slider.
    static bool getFilterSliderValues(EffectType code, float& min, float& max, float& def);

    // A holder loaded from an effect file; returned whether or not the file could be read.
    static std::unique_ptr<ESEffectsQueue> queueForItem(const std::string& effectFilePath);

    // A new effect by stored name with its starting parameters; nullptr outside the catalogue.
    std::unique_ptr<ESEffect> createFilterByName(const std::string& storedName) const;

    // Replaces all items by one holding `filter` with value 0 and counts the change. A missing
    // effect installs the pass-through effect, so that an item always has an effect.
    void setFilter(std::unique_ptr<ESEffect> filter);
    void setFilterByName(const std::string& storedName);
    // A code that builds no effect installs the pass-through effect.
    void setFilterByType(EffectType code);

    // Code of an effect's stored name; 0 outside the catalogue.
    static EffectType getFilterType(const ESEffect& filter);
    // Code of the first item's effect; 0 for an empty holder.
    EffectType getFilterType() const;

    // Sets the first item's value and applies it to its effect; nothing on an empty holder.
    // A value that is not a finite number is refused (nothing changes, one log line). Does not
    // count as a change.
    void setFilterValue(float value);
    float getFilterValue() const;
    // Applies a value to an effect by the catalogue's value column.
    static void setFilterValue(ESEffect& filter, float value);

    // The picture with the first item's effect applied: a new picture of the same pixel size,
    // scale and orientation tag (red-green-blue plus a fourth byte, alpha when the input has
    // alpha). The input itself when the holder is empty.
    Picture processImage(const Picture& picture);
    // The same, with a table effect's output written into `reusable` when that is a four-channel
    // matrix of the picture's size whose pixels nobody else holds (a new matrix, kept in
    // `reusable`, otherwise): repeated filtering of same-sized pictures then touches no fresh
    // memory. Other effects fill a new matrix as processImage does.
    Picture processImage(const Picture& picture, cv::Mat& reusable);

    // Replaces the items by those of the effect file. False, with the holder unchanged, only when
    // the file cannot be read. Does not count as a change.
    bool loadQueueForItem(const std::string& effectFilePath);
    // Parses effect file text into the holder (the reading part of loadQueueForItem()).
    void loadQueueFromText(const std::string& text);

    // Writes the effect file atomically; false when writing failed.
    bool saveQueueTo(const std::string& path) const;
    bool saveQueueForItem(const std::string& effectFilePath) const {
        return saveQueueTo(effectFilePath);
    }

    // Change counter: 0 after creation, one more for every installed effect.
    int32_t instance() const { return _instance; }

    size_t itemCount() const { return _filterQueue.size(); }
    const ESEffectsQueueItem& itemAt(size_t index) const { return _filterQueue.at(index); }

  private:
    std::vector<ESEffectsQueueItem> _filterQueue;
    int32_t _instance = 0;
    std::mutex _lock;
};

}  // namespace nembrix
