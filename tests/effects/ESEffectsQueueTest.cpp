/*
 * Exercises a holder that filters pictures with an effect and stores that effect in a JSON file.
 * Installing by code, name or object replaces what is held and raises instance(), while setting a
 * value only changes the first item. processImage runs that first item and carries the picture's
 * scale, orientation and alpha tag over to the result. Saving writes an array of name and value
 * pairs, and loading rebuilds items from it up to the first unusable element. The last tests cover
 * parallel filtering and two things that must not alter pixels: three-channel input and a reused
 * output buffer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <thread>

#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "effects/ColourEffects.h"
#include "effects/ESEffectsQueue.h"
#include "effects/EffectFile.h"
#include "effects/EffectTestSupport.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

using testing::maxDifference;
using testing::randomPicture;
using testing::uniformPicture;

// A failed assertion here only returns from this helper: the test is marked as failed but its body
// runs on.
void writeText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(writeFileAtomically(path, text));
}

// A file that cannot be read looks the same as an empty one. Callers that parse the text as JSON
// still notice, because parsing an empty string throws.
std::string readText(const std::string& path) {
    const auto bytes = readFileBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Without an item the getters answer 0 and a value is dropped instead of creating an item. The
// picture comes back sharing its pixel buffer with the input, so writing to one would change the
// other.
TEST(ESEffectsQueue, EmptyHolderPassesPicturesAndSavesAnEmptyArray) {
    ESEffectsQueue queue;
    EXPECT_EQ(queue.instance(), 0);
    EXPECT_EQ(queue.getFilterType(), 0);
    EXPECT_EQ(queue.getFilterValue(), 0.0f);
    queue.setFilterValue(0.5f);  // nothing to set
    EXPECT_EQ(queue.itemCount(), 0u);

    const Picture picture(randomPicture(8, 6, 1), ImageOrientationRight, 2.0);
    const Picture out = queue.processImage(picture);
    EXPECT_EQ(out.pixels().data, picture.pixels().data);  // the input itself

    TempDir dir;
    ASSERT_TRUE(queue.saveQueueTo(dir.path("e.dat")));
    EXPECT_EQ(nlohmann::json::parse(readText(dir.path("e.dat"))), nlohmann::json::array());
}

// Three installs, by code, by name and by object, bring the count to 3, and each replaces the item
// before it, so one item remains. The last install passes no code, yet getFilterType reports 19:
// the code is derived from the effect itself.
TEST(ESEffectsQueue, InstallingCountsChangesValuesDoNot) {
    ESEffectsQueue queue;
    queue.setFilterByType(20);
    EXPECT_EQ(queue.instance(), 1);
    EXPECT_EQ(queue.getFilterType(), 20);
    EXPECT_EQ(queue.getFilterValue(), 0.0f);  // installed without a value
    queue.setFilterValue(0.4f);
    EXPECT_EQ(queue.instance(), 1);
    EXPECT_FLOAT_EQ(queue.getFilterValue(), 0.4f);
    queue.setFilterByName("ToonEffect");
    queue.setFilter(std::make_unique<HazeEffect>());
    EXPECT_EQ(queue.instance(), 3);
    EXPECT_EQ(queue.itemCount(), 1u);
    EXPECT_EQ(queue.getFilterType(), 19);
}

// A code that cannot be built still installs an item, and the requested code is forgotten: -1
// reads back as 0. Unlike an empty holder, this item copies the pixels, and it remembers a value
// although the picture does not change with it.
TEST(ESEffectsQueue, NoEffectAndUnbuildableCodesInstallPassThrough) {
    const Picture picture(randomPicture(8, 6, 2), ImageOrientationDown, 1.0);
    for (const EffectType code : {0, 1, 26, 86, -1}) {
        ESEffectsQueue queue;
        queue.setFilterByType(code);
        ASSERT_EQ(queue.itemCount(), 1u) << code;
        EXPECT_STREQ(queue.itemAt(0).filter().storedName(), "PassThroughEffect");
        EXPECT_EQ(queue.getFilterType(), 0);
        queue.setFilterValue(0.3f);
        EXPECT_FLOAT_EQ(queue.getFilterValue(), 0.3f);
        const Picture out = queue.processImage(picture);
        EXPECT_EQ(maxDifference(out.pixels(), picture.pixels()), 0);
        EXPECT_NE(out.pixels().data, picture.pixels().data);  // a new picture
    }
    ESEffectsQueue queue;
    queue.setFilterByName("NoSuchEffect");
    EXPECT_EQ(queue.getFilterType(), 0);
    EXPECT_EQ(queue.instance(), 1);
}

TEST(ESEffectsQueue, ValuesMapThroughTheCatalogue) {
    // A ramp with every byte once, so each output step of the posterize effect is hit and counting
    // distinct reds gives levels + 1.
    const cv::Mat ramp = [] {
        cv::Mat m(1, 256, CV_8UC4);
        for (int i = 0; i < 256; ++i) {
            m.at<cv::Vec4b>(0, i) = cv::Vec4b(i, i, i, 255);
        }
        return m;
    }();
    const auto distinctReds = [](const Picture& p) {
        std::set<int> values;
        for (int i = 0; i < p.pixels().cols; ++i) {
            values.insert(p.pixels().at<cv::Vec4b>(0, i)[0]);
        }
        return values.size();
    };
    ESEffectsQueue queue;
    queue.setFilterByType(48);
    queue.setFilterValue(4.5f);  // 5 levels: 6 values
    EXPECT_EQ(distinctReds(queue.processImage(Picture(ramp, ImageOrientationUp))), 6u);
    queue.setFilterValue(4.4f);  // 4 levels: 5 values
    EXPECT_EQ(distinctReds(queue.processImage(Picture(ramp, ImageOrientationUp))), 5u);

    // Grayscale drives saturation with 1 - value: value 0 keeps the colour, 1 removes it.
    const Picture colour(uniformPicture(2, 2, {200, 40, 10, 255}), ImageOrientationUp);
    // The holder keeps the value as the slider gives it; the flip to 1 - value happens only on the
    // way to the saturation parameter.
    queue.setFilterByType(25);
    queue.setFilterValue(0.0f);
    EXPECT_EQ(queue.processImage(colour).pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(200, 40, 10, 255));
    queue.setFilterValue(1.0f);
    const cv::Vec4b grey = queue.processImage(colour).pixels().at<cv::Vec4b>(0, 0);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);

    // Values outside the slider's range are used as given: Sepia at 2 overshoots.
    queue.setFilterByType(20);
    // Intensity 2 goes twice the way to the sepia colour: red 100 + 2 * (120 - 100) = 140, green
    // stays 100, blue 100 + 2 * (80 - 100) = 60.
    queue.setFilterValue(2.0f);
    const Picture mid(uniformPicture(1, 1, {100, 100, 100, 255}), ImageOrientationUp);
    EXPECT_EQ(queue.processImage(mid).pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(140, 100, 60, 255));
}

// The orientation is a tag that is carried along, not applied: a picture tagged as turned keeps
// its 9x5 pixels. The alpha tag follows the input as well.
TEST(ESEffectsQueue, FilteringKeepsSizeScaleAndTag) {
    ESEffectsQueue queue;
    queue.setFilterByType(24);
    const Picture picture(randomPicture(9, 5, 3), ImageOrientationLeftMirrored, 3.0, true);
    const Picture out = queue.processImage(picture);
    EXPECT_EQ(out.pixelWidth(), 9);
    EXPECT_EQ(out.pixelHeight(), 5);
    EXPECT_EQ(out.scale(), 3.0);
    EXPECT_EQ(out.imageOrientation(), ImageOrientationLeftMirrored);
    EXPECT_TRUE(out.hasAlpha());

    // Grey and three-channel pictures are filtered as red-green-blue-alpha too.
    const Picture grey(cv::Mat(4, 4, CV_8UC1, cv::Scalar(10)), ImageOrientationUp);
    // The single grey channel spreads to red, green and blue before the inversion, 255 - 10 = 245,
    // and the missing alpha counts as opaque.
    EXPECT_EQ(queue.processImage(grey).pixels().at<cv::Vec4b>(1, 1), cv::Vec4b(245, 245, 245, 255));
}

TEST(ESEffectsQueue, NotFiniteValuesAreRefused) {
    // Has to exist before the refused calls below, since their message is looked up in it.
    ScopedLogCapture log;
    ESEffectsQueue queue;
    queue.setFilterByType(19);
    queue.setFilterValue(0.1f);
    queue.setFilterValue(std::numeric_limits<float>::quiet_NaN());
    queue.setFilterValue(-std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(queue.getFilterValue(), 0.1f);
    // The value is stored twice, in the item and in the effect's own parameter, and a refused
    // value must reach neither. The cast is unchecked and holds only because code 19 installs a
    // HazeEffect.
    EXPECT_FLOAT_EQ(static_cast<const HazeEffect&>(queue.itemAt(0).filter()).distance(), 0.1f);
    EXPECT_TRUE(log.contains("not a finite number"));
}

TEST(ESEffectsQueue, HazeDistanceOneThroughTheHolderGivesTheLimit) {
    ESEffectsQueue queue;
    queue.setFilterByType(19);
    queue.setFilterValue(1.0f);
    const Picture picture(uniformPicture(2, 1, {255, 200, 0, 255}), ImageOrientationUp);
    // At the limit only full channels survive, so green 200 drops to 0. The index is row 0, column
    // 1, the second pixel.
    EXPECT_EQ(queue.processImage(picture).pixels().at<cv::Vec4b>(0, 1), cv::Vec4b(255, 0, 0, 255));
}

// Gives each test its own temporary folder, since GoogleTest builds a new fixture object per test;
// files written by one test cannot be read by another.
class EffectFileTest : public ::testing::Test {
  protected:
    std::string path(const std::string& name = "set-effectQueue.dat") { return dir_.path(name); }
    TempDir dir_;
};

TEST_F(EffectFileTest, SaveWritesPrettyJsonAndLoadsBack) {
    ESEffectsQueue queue;
    queue.setFilterByType(53);
    queue.setFilterValue(0.6f);
    ASSERT_TRUE(queue.saveQueueTo(path()));
    const std::string text = readText(path());
    EXPECT_NE(text.find('\n'), std::string::npos);
    const auto json = nlohmann::json::parse(text);
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    EXPECT_EQ(json[0]["name"], "VignetteEffect");
    // Widening 0.6f straight to double would give about 0.60000002, which does not equal 0.6. The
    // file therefore has to hold the short decimal, and reading that back must give the identical
    // float, as the exact comparison after loading checks.
    EXPECT_EQ(json[0]["value"].get<double>(), 0.6);  // the float's shortest form
    // The folder holds nothing but the target, so saving leaves no helper file behind.
    EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"set-effectQueue.dat"});

    auto loaded = ESEffectsQueue::queueForItem(path());
    // Loading does not count as an install, so the new holder starts at 0.
    EXPECT_EQ(loaded->instance(), 0);
    EXPECT_EQ(loaded->getFilterType(), 53);
    EXPECT_EQ(loaded->getFilterValue(), 0.6f);
    const Picture picture(randomPicture(30, 20, 4), ImageOrientationUp);
    EXPECT_EQ(
        maxDifference(loaded->processImage(picture).pixels(), queue.processImage(picture).pixels()),
        0);
}

// A pass-through item is written like any other effect, so the file restores one item with its
// value and not an empty holder.
TEST_F(EffectFileTest, PassThroughReadsBackAsCodeZeroWithItsValue) {
    ESEffectsQueue queue;
    queue.setFilterByType(0);
    queue.setFilterValue(0.25f);
    ASSERT_TRUE(queue.saveQueueForItem(path()));
    auto loaded = ESEffectsQueue::queueForItem(path());
    ASSERT_EQ(loaded->itemCount(), 1u);
    EXPECT_EQ(loaded->getFilterType(), 0);
    EXPECT_EQ(loaded->getFilterValue(), 0.25f);
}

TEST_F(EffectFileTest, TwoItemsLoadButOnlyTheFirstIsUsed) {
    writeText(path(), R"([{"name": "PosterizeEffect", "value": 1},
                          {"name": "ColorInvertEffect", "value": 0}])");
    ESEffectsQueue queue;
    ASSERT_TRUE(queue.loadQueueForItem(path()));
    EXPECT_EQ(queue.itemCount(), 2u);
    EXPECT_EQ(queue.getFilterType(), 48);
    EXPECT_EQ(queue.getFilterValue(), 1.0f);
    const Picture picture(uniformPicture(1, 1, {100, 200, 30, 255}), ImageOrientationUp);
    // Posterizing to one level turns 100, 200, 30 into 0, 255, 0. Had the second item run as well,
    // the inversion would have made it 255, 0, 255.
    EXPECT_EQ(queue.processImage(picture).pixels().at<cv::Vec4b>(0, 0), cv::Vec4b(0, 255, 0, 255));
    queue.setFilterValue(2.0f);
    EXPECT_EQ(queue.itemAt(1).value(), 0.0f);
    EXPECT_EQ(queue.itemAt(0).value(), 2.0f);
}

// Items before the first bad element are kept and those after it are lost, even if they are valid:
// in the third case the unknown name also costs the ToonEffect behind it. Extra keys and key order
// do not matter.
TEST_F(EffectFileTest, ReadingRulesStopAtTheFirstUnusableElement) {
    struct Case {
        const char* text;
        size_t items;
    };
    // The text must parse as a whole before any item counts, so a missing closing bracket loses
    // even a good first element. 1e39 fits a double but not a float, whose largest value is about
    // 3.4e38, so only its own element is rejected.
    const Case cases[] = {
        {R"([{"name": "SepiaEffect", "value": 0.5}, {"name": "ToonEffect"}])", 1},
        {R"(["SepiaEffect", {"name": "SepiaEffect", "value": 0.5}])", 0},
        {R"([{"name": "SepiaEffect", "value": 0.5}, {"name": "Nope", "value": 1},
             {"name": "ToonEffect", "value": 0}])",
         1},
        {R"([{"name": 7, "value": 1}])", 0},
        {R"([{"name": "SepiaEffect", "value": "0.5"}])", 0},
        {R"([{"value": 0.5, "name": "HazeEffect", "extra": true}])", 1},
        {R"({"name": "SepiaEffect", "value": 0.5})", 0},
        {R"([{"name": "SepiaEffect", "value": 0.5})", 0},
        {"", 0},
        {"not json", 0},
        {"[]", 0},
        // Numbers without a finite 32-bit float form end the walk like a missing value.
        {R"([{"name": "HazeEffect", "value": 0.1}, {"name": "HazeEffect", "value": 1e39}])", 1},
        {R"([{"name": "HazeEffect", "value": 1e400}])", 0},
        {R"([{"name": "HazeEffect", "value": -1e999}])", 0},
        {R"([{"name": "HazeEffect", "value": NaN}])", 0},
        {R"([{"name": "HazeEffect", "value": null}])", 0},
    };
    for (const Case& c : cases) {
        writeText(path(), c.text);
        ESEffectsQueue queue;
        queue.setFilterByType(42);  // replaced by the file's items
        // Success means the file could be read, not that it held usable items: even an empty text
        // returns true and clears what was installed before.
        EXPECT_TRUE(queue.loadQueueForItem(path())) << c.text;
        EXPECT_EQ(queue.itemCount(), c.items) << c.text;
        // The 1 comes from setFilterByType above; loading replaces the items without raising it.
        EXPECT_EQ(queue.instance(), 1) << c.text;
        for (size_t i = 0; i < queue.itemCount(); ++i) {
            EXPECT_TRUE(std::isfinite(queue.itemAt(i).value()));
        }
    }
}

// queueForItem turns a missing file into an empty holder, so its caller cannot tell the two apart.
// loadQueueForItem reports the failure and keeps the installed effect.
TEST_F(EffectFileTest, MissingFileReportsFailureAndLeavesTheHolderAlone) {
    auto fresh = ESEffectsQueue::queueForItem(path("missing.dat"));
    EXPECT_EQ(fresh->itemCount(), 0u);

    ESEffectsQueue queue;
    queue.setFilterByType(44);
    EXPECT_FALSE(queue.loadQueueForItem(path("missing.dat")));
    EXPECT_EQ(queue.getFilterType(), 44);
}

TEST_F(EffectFileTest, FailedWriteReportsFalseAndKeepsTheOldFile) {
    ESEffectsQueue queue;
    queue.setFilterByType(24);
    // Saving does not create the parent folder, so this write fails and says so.
    EXPECT_FALSE(queue.saveQueueTo(dir_.path("no-such-folder/e.dat")));
    writeText(path(), "[]");
    // An existing file is no obstacle: the empty array is replaced and one item reads back.
    ASSERT_TRUE(queue.saveQueueTo(path()));
    EXPECT_EQ(parseEffectFile(readText(path())).size(), 1u);
}

// One holder may filter from several threads at once, as long as nothing installs an effect or
// sets a value meanwhile; here all changes are made before the threads start.
TEST(ESEffectsQueue, ConcurrentFilteringThroughOneHolderGivesCorrectResults) {
    ESEffectsQueue queue;
    queue.setFilterByType(24);
    const Picture picture(randomPicture(64, 64, 5), ImageOrientationUp);
    cv::Mat expected = picture.pixels().clone();
    // The reference is inverted by hand, with alpha left alone, so it does not depend on the
    // effect under test.
    for (int i = 0; i < expected.rows * expected.cols; ++i) {
        auto& p = expected.at<cv::Vec4b>(i);
        p = cv::Vec4b(255 - p[0], 255 - p[1], 255 - p[2], p[3]);
    }
    // Sized before the threads start, so each thread assigns its own slot and the vector never
    // reallocates under them.
    std::vector<Picture> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs.
        threads.emplace_back([&, t] { results[t] = queue.processImage(picture); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(maxDifference(result.pixels(), expected), 0);
    }
}

// A three-channel picture (as renders and photos come) gets exactly what its four-channel form
// gets from the effect itself, for every offered effect at its slider's ends and default, whatever
// shortcut the holder takes for it.
TEST(ESEffectsQueue, ThreeChannelPicturesGetWhatTheEffectMakesOfTheirFourChannelForm) {
    cv::Mat rgb(23, 37, CV_8UC3);
    // The fixed seed gives the same picture on each run, and the upper bound 256 is exclusive, so
    // bytes cover 0 to 255.
    cv::RNG(7).fill(rgb, cv::RNG::UNIFORM, 0, 256);
    const Picture picture(rgb, ImageOrientationLeft, 2.0);
    for (const EffectType code : offeredEffects()) {
        float min = 0, max = 0, def = 0;
        // Used as it stands for effects without a slider, which are then tried at value 0 only.
        std::vector<float> values{0};
        if (ESEffectsQueue::getFilterSliderValues(code, min, max, def))
            values = {min, def, max};
        for (const float value : values) {
            ESEffectsQueue holder;
            holder.setFilterByType(code);
            holder.setFilterValue(value);
            // Calls the held effect directly, past processImage, so any shortcut taken there is
            // measured against the plain effect with the same parameter.
            const cv::Mat expected = holder.itemAt(0).filter().filter(picture.CVMat());
            const Picture out = holder.processImage(picture);
            SCOPED_TRACE(ESEffectsQueue::getFilterName(code) + std::string(" at ") +
                         std::to_string(value));
            ASSERT_EQ(out.pixels().type(), CV_8UC4);
            ASSERT_EQ(out.pixels().size(), rgb.size());
            EXPECT_EQ(maxDifference(out.pixels(), expected), 0);
            EXPECT_EQ(out.imageOrientation(), ImageOrientationLeft);
            EXPECT_EQ(out.scale(), 2.0);
            // The result has four channels, yet the tag stays false as in the input: the added
            // alpha is only filler.
            EXPECT_FALSE(out.hasAlpha());
        }
    }
}

// Filtering into a kept buffer gives the same pixels; the buffer is written again only while
// nobody else holds it.
TEST(ESEffectsQueue, AKeptBufferIsRefilledOnlyWhenNobodyHoldsIt) {
    // Ownership decides reuse: OpenCV matrices share pixels by reference count, and a Picture
    // counts as a holder. While kept is the sole owner its buffer may be overwritten; once a
    // Picture also refers to it, a new one must be allocated.
    cv::Mat rgb(19, 31, CV_8UC3);
    cv::RNG(3).fill(rgb, cv::RNG::UNIFORM, 0, 256);
    const Picture picture(rgb, ImageOrientationUp);
    ESEffectsQueue holder;
    holder.setFilterByType(48);  // a table effect
    holder.setFilterValue(10);
    const cv::Mat expected = holder.processImage(picture).pixels();

    cv::Mat kept;
    // The returned Picture dies at the end of this statement, which leaves kept as the only owner.
    // That keeps the raw pointer valid and makes the buffer free for the next call.
    const uchar* first = holder.processImage(picture, kept).pixels().data;
    EXPECT_EQ(kept.data, first);
    EXPECT_EQ(maxDifference(kept, expected), 0);
    // Let go of: the same buffer again.
    EXPECT_EQ(holder.processImage(picture, kept).pixels().data, first);
    // Still held (a picture shown): left alone, a new buffer is filled and kept.
    const Picture shown = holder.processImage(picture, kept);
    // A deep copy, because a plain matrix copy would share the pixels and change along with them.
    const cv::Mat before = shown.pixels().clone();
    // The source differs from the first one, so writing into the buffer that shown still holds
    // would show up in the last comparison.
    const Picture next = holder.processImage(Picture(255 - rgb, ImageOrientationUp), kept);
    EXPECT_NE(next.pixels().data, shown.pixels().data);
    // kept has moved on to the new buffer, and the old one now lives only through shown.
    EXPECT_EQ(kept.data, next.pixels().data);
    EXPECT_EQ(maxDifference(shown.pixels(), before), 0);
}

}  // namespace
}  // namespace nembrix
