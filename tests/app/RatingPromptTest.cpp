/*
 * Checks when RatingPrompt asks for a rating, by counting uses against a virtual clock that the
 * tests move by days. Counts and answers live in a Settings file in a temporary directory, so a
 * second prompt built on the same settings stands for a restart.
 */
#include <gtest/gtest.h>

#include "app/RatingPrompt.h"
#include "common/Settings.h"
#include "platform/RunLoop.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

constexpr double kDay = 24 * 60 * 60;

class RatingPromptTest : public testing::Test {
  protected:
    void SetUp() override { RunLoop::reset(RunLoop::ClockKind::Virtual); }
    // The virtual clock, counted from a fixed wall-clock moment.
    static double now() { return 1.8e9 + RunLoop::main().now(); }
    RatingPrompt makePrompt() { return RatingPrompt(defaults_, now); }

    // Declared before defaults_, whose initializer needs the directory's path.
    TempDir dir_;
    Settings defaults_{dir_.path("settings.json")};
};

// Each step moves the clock, then counts one use; the prompt asks exactly where marked.
TEST_F(RatingPromptTest, AsksOnceThreeDaysAndFiveUsesHavePassed) {
    // In the first case the fourth use falls on day 3 and is still one short, so the fifth asks.
    // In the second the uses suffice at once, but 2.9 days do not; 2.9 + 0.1 reaches three.
    const struct {
        const char* name;
        std::vector<std::pair<double, bool>> steps;  // days before the use, asks
    } cases[] = {
        {"fifth use after three days", {{0, false}, {1, false}, {1, false}, {1, false}, {0, true}}},
        {"five uses on the first day, then the third day",
         {{0, false}, {0, false}, {0, false}, {0, false}, {0, false}, {2.9, false}, {0.1, true}}},
        {"four uses over a week, the fifth asks",
         {{0, false}, {3, false}, {3, false}, {1, false}, {0, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the clock back to its start for this case; the fresh directory below does the same
        // for the stored counts.
        SetUp();
        TempDir dir;
        Settings defaults(dir.path("settings.json"));
        RatingPrompt prompt(defaults, now);
        int step = 0;
        for (const auto& [days, asks] : c.steps) {
            RunLoop::main().advance(days * kDay);
            int asked = 0;
            EXPECT_EQ(prompt.countUse([&] { ++asked; }), asks) << "use " << step;
            EXPECT_EQ(asked, asks ? 1 : 0);
            ++step;
        }
    }
}

TEST_F(RatingPromptTest, CountsSurviveARestartAndAnswersAreKept) {
    {
        RatingPrompt first = makePrompt();
        for (int i = 0; i < 4; ++i) {
            first.countUse({});
        }
    }
    RunLoop::main().advance(3 * kDay);
    RatingPrompt second = makePrompt();  // a new process on the same user defaults
    EXPECT_TRUE(second.countUse({}));

    // Remind later starts both conditions over: after three more days four uses stay silent and
    // the fifth asks.
    second.answer(RatingPrompt::Answer::RemindLater);
    EXPECT_FALSE(second.isDue());
    RunLoop::main().advance(3 * kDay);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(second.countUse({})) << i;
    }
    EXPECT_TRUE(second.countUse({}));

    second.answer(RatingPrompt::Answer::Decline);
    RunLoop::main().advance(30 * kDay);
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(second.countUse({}));
    }
    // A new prompt on the same settings is not due either, so the refusal was stored and not just
    // held by second.
    EXPECT_FALSE(makePrompt().isDue());
}

TEST_F(RatingPromptTest, PreviewModeAsksEveryTime) {
    // Neither the missing days and uses nor a refusal holds the prompt back in this mode.
    RatingPrompt prompt(defaults_, now, {.previewMode = true});
    EXPECT_TRUE(prompt.countUse({}));
    prompt.answer(RatingPrompt::Answer::Decline);
    EXPECT_TRUE(prompt.countUse({}));
}

}  // namespace
}  // namespace nembrix
