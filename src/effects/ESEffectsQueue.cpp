#include "effects/ESEffectsQueue.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "effects/ColourEffects.h"
#include "effects/EffectFactory.h"
#include "effects/EffectFile.h"
#include "effects/EffectSampling.h"

namespace nembrix {

namespace {

// Effect files hold one or two small objects; anything far larger is not one of ours.
constexpr size_t kMaxEffectFileBytes = 1 << 20;

// Red, green and blue pixels through a channel table into red-green-blue-alpha, in one pass: what
// the table makes of the picture's four-channel form (whose alpha is full, so the table's last
// entry), without making that form.
// Writes into `out`, which is made four-channel of the picture's size if it is not.
void lookUpIntoFourChannels(const cv::Mat& rgb, const cv::Mat& table, cv::Mat& out) {
    static_assert(std::endian::native == std::endian::little, "pixels are packed as words");
    uint32_t entries[256];
    for (int i = 0; i < 256; ++i)
        entries[i] = table.at<uchar>(i);
    const uint32_t alpha = entries[255] << 24;
    out.create(rgb.size(), CV_8UC4);
    effects::forEachRowRange(rgb.rows, [&](int first, int end) {
        for (int y = first; y < end; ++y) {
            const uchar* in = rgb.ptr<uchar>(y);
            uint32_t* o = out.ptr<uint32_t>(y);
            for (int x = 0; x < rgb.cols; ++x, in += 3)
                o[x] = entries[in[0]] | entries[in[1]] << 8 | entries[in[2]] << 16 | alpha;
        }
    });
}

}  // namespace

const char* ESEffectsQueue::getFilterName(EffectType code) {
    return effectDisplayName(code);
}

bool ESEffectsQueue::getFilterSliderValues(EffectType code, float& min, float& max, float& def) {
    const EffectCatalogueEntry* entry = catalogueEntryForCode(code);
    if (entry == nullptr || !entry->hasSlider) {
        min = max = def = 0.0f;
        return false;
    }
    min = entry->sliderMin;
    max = entry->sliderMax;
    def = entry->sliderDefault;
    return min != 0.0f || max != 0.0f || def != 0.0f;
}

std::unique_ptr<ESEffectsQueue> ESEffectsQueue::queueForItem(const std::string& effectFilePath) {
    auto queue = std::make_unique<ESEffectsQueue>();
    queue->loadQueueForItem(effectFilePath);
    return queue;
}

std::unique_ptr<ESEffect> ESEffectsQueue::createFilterByName(const std::string& storedName) const {
    return createEffectByName(storedName);
}

void ESEffectsQueue::setFilter(std::unique_ptr<ESEffect> filter) {
    if (!filter) {
        filter = std::make_unique<PassThroughEffect>();
    }
    _filterQueue.clear();
    _filterQueue.emplace_back(std::move(filter), 0.0f);
    // Wraps around instead of overflowing; only equality with an earlier count matters.
    _instance = static_cast<int32_t>(static_cast<uint32_t>(_instance) + 1u);
}

void ESEffectsQueue::setFilterByName(const std::string& storedName) {
    auto filter = createFilterByName(storedName);
    if (!filter) {
        ESLog("Effect %s can't be built; no effect installed instead", storedName.c_str());
    }
    setFilter(std::move(filter));
}

void ESEffectsQueue::setFilterByType(EffectType code) {
    const EffectCatalogueEntry* entry = catalogueEntryForCode(code);
    setFilterByName(entry != nullptr ? entry->storedName : "PassThroughEffect");
}

EffectType ESEffectsQueue::getFilterType(const ESEffect& filter) {
    const EffectCatalogueEntry* entry = catalogueEntryForStoredName(filter.storedName());
    return entry != nullptr ? entry->code : kEffectTypeNone;
}

EffectType ESEffectsQueue::getFilterType() const {
    return _filterQueue.empty() ? kEffectTypeNone : getFilterType(_filterQueue.front().filter());
}

void ESEffectsQueue::setFilterValue(float value) {
    if (_filterQueue.empty()) {
        return;
    }
    if (!std::isfinite(value)) {
        ESLog("Effect value ignored: not a finite number");
        return;
    }
    ESEffectsQueueItem& item = _filterQueue.front();
    item.setValue(value);
    setFilterValue(item.filter(), value);
}

float ESEffectsQueue::getFilterValue() const {
    return _filterQueue.empty() ? 0.0f : _filterQueue.front().value();
}

void ESEffectsQueue::setFilterValue(ESEffect& filter, float value) {
    applyEffectValue(filter, value);
}

Picture ESEffectsQueue::processImage(const Picture& picture) {
    cv::Mat fresh;
    return processImage(picture, fresh);
}

Picture ESEffectsQueue::processImage(const Picture& picture, cv::Mat& reusable) {
    std::lock_guard<std::mutex> lock(_lock);
    if (_filterQueue.empty() || picture.empty()) {
        return picture;
    }
    // Effects read red-green-blue-alpha and never write their input, so four-channel pixels are
    // used as they are; other layouts are converted first, except that three channels go
    // through a table effect's table directly.
    const ESEffect& effect = _filterQueue.front().filter();
    const cv::Mat& stored = picture.pixels();
    cv::Mat filtered;
    if (stored.type() == CV_8UC3) {
        if (const cv::Mat table = effect.channelTable(); !table.empty()) {
            // Pixels someone still holds (a picture shown) are never written.
            if (reusable.u != nullptr && reusable.u->refcount > 1)
                reusable = cv::Mat();
            lookUpIntoFourChannels(stored, table, reusable);
            filtered = reusable;
        }
    }
    if (filtered.empty()) {
        const cv::Mat rgba =
            stored.type() == CV_8UC4 && stored.isContinuous() ? stored : picture.CVMat();
        filtered = effect.filter(rgba);
    }
    return Picture(filtered, picture.imageOrientation(), picture.scale(), picture.hasAlpha());
}

bool ESEffectsQueue::loadQueueForItem(const std::string& effectFilePath) {
    const auto bytes = readFileBytes(effectFilePath, kMaxEffectFileBytes);
    if (!bytes) {
        return false;
    }
    loadQueueFromText(std::string(bytes->begin(), bytes->end()));
    return true;
}

void ESEffectsQueue::loadQueueFromText(const std::string& text) {
    _filterQueue.clear();
    for (const EffectFileEntry& entry : parseEffectFile(text)) {
        auto filter = createFilterByName(entry.name);
        if (!filter) {
            // A look whose table is missing: the walk ends here as for an unknown name.
            break;
        }
        setFilterValue(*filter, entry.value);
        _filterQueue.emplace_back(std::move(filter), entry.value);
    }
}

bool ESEffectsQueue::saveQueueTo(const std::string& path) const {
    std::vector<EffectFileEntry> entries;
    entries.reserve(_filterQueue.size());
    for (const auto& item : _filterQueue) {
        entries.push_back({item.filter().storedName(), item.value()});
    }
    return writeFileAtomically(path, serializeEffectFile(entries));
}

}  // namespace nembrix
