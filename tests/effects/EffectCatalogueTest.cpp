/*
 * Checks that the tables describing the effects agree with one another: the display name and
 * slider range looked up by code, the list offered to the user, and the catalogue that ties a code
 * to a stored name. The first three tests compare lookups with literal tables, while the last
 * walks the catalogue and sends each entry through the factory and back to its code. The tests
 * share no state.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "effects/ESEffectsQueue.h"
#include "effects/EffectCatalogue.h"
#include "effects/EffectFactory.h"

namespace nembrix {
namespace {

TEST(EffectCatalogue, DisplayNamesByCodeAndDefaultOutside) {
    // Besides known codes, the table probes just outside both ends: -1 and 86 give "Default",
    // while 85 still has its own name.
    const std::pair<EffectType, const char*> names[] = {{0, "No effect"},
                                                        {1, "Saturation"},
                                                        {19, "Haze"},
                                                        {25, "Grayscale"},
                                                        {31, "Polar Pixellate"},
                                                        {32, "Pixellate"},
                                                        {39, "Threshold Edge Detection"},
                                                        {52, "Kuwahara"},
                                                        {75, "Local Binary Pattern"},
                                                        {78, "High key"},
                                                        {85, "Teal"},
                                                        {-1, "Default"},
                                                        {86, "Default"},
                                                        {1000, "Default"}};
    for (const auto& [code, name] : names) {
        EXPECT_STREQ(ESEffectsQueue::getFilterName(code), name) << code;
    }
}

TEST(EffectCatalogue, SliderValuesOnlyForEffectsWithASlider) {
    struct Case {
        EffectType code;
        bool has;
        float min, max, def;
    };
    const Case cases[] = {
        {19, true, -0.2f, 0.2f, 0.2f},
        {20, true, 0, 1, 1},
        {25, true, 0, 1, 1},
        {30, true, 0, 0.05f, 0.01f},
        {33, true, 0, 0.1f, 0.02f},
        {34, true, 0, 0.05f, 0.01f},
        {48, true, 1, 20, 10},
        {53, true, 0.5f, 0.9f, 0.75f},
        {74, true, 0.002f, 0.05f, 0.025f},
        {0, false, 0, 0, 0},
        {21, false, 0, 0, 0},
        {73, false, 0, 0, 0},
        {1, false, 0, 0, 0},
        {-5, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // None of the expected values is 9, so a call that returns false without writing its
        // outputs fails too: codes without a slider must set all three to 0.
        float min = 9, max = 9, def = 9;
        EXPECT_EQ(ESEffectsQueue::getFilterSliderValues(c.code, min, max, def), c.has) << c.code;
        EXPECT_FLOAT_EQ(min, c.min) << c.code;
        EXPECT_FLOAT_EQ(max, c.max) << c.code;
        EXPECT_FLOAT_EQ(def, c.def) << c.code;
    }
}

TEST(EffectCatalogue, OfferedEffectsInPickerOrder) {
    const auto offered = offeredEffects();
    const std::vector<EffectType> expected = {0,  21, 22, 82, 85, 23, 83, 76, 81, 19, 20, 84,
                                              25, 78, 79, 24, 30, 33, 34, 42, 44, 48, 53, 52};
    // The comparison is element by element, so a changed order fails as well as a missing code.
    EXPECT_EQ(std::vector<EffectType>(offered.begin(), offered.end()), expected);
}

TEST(EffectCatalogue, EveryEntryBuildsAnEffectThatReportsItsCode) {
    std::set<std::string> names;
    // The loop variable must be a reference, because the lookups are compared by address with the
    // catalogue's own entry. Two entries sharing a name or a code would fail here for one of them.
    for (const auto& entry : effectCatalogue()) {
        names.insert(entry.storedName);
        EXPECT_EQ(catalogueEntryForStoredName(entry.storedName), &entry);
        EXPECT_EQ(catalogueEntryForCode(entry.code), &entry);
        const auto effect = createEffectByName(entry.storedName);
        ASSERT_TRUE(effect) << entry.storedName;
        EXPECT_STREQ(effect->storedName(), entry.storedName);
        EXPECT_EQ(ESEffectsQueue::getFilterType(*effect), entry.code);
    }
    EXPECT_EQ(names.size(), effectCatalogue().size());
    EXPECT_EQ(effectCatalogue().size(), 28u);
    EXPECT_EQ(createEffectByName("SaturationFilter"), nullptr);
    EXPECT_EQ(createEffectByName(""), nullptr);
    // Code 1 has a display name, "Saturation", but no catalogue entry, so a name alone does not
    // mean the effect can be built.
    EXPECT_EQ(catalogueEntryForCode(1), nullptr);
}

}  // namespace
}  // namespace nembrix
