/*
 * Counts uses in the settings and decides from them whether to ask for a rating. countUse()
 * records first and then consults isDue(); answer() changes the same stored values, which is how
 * it affects later uses.
 */
#include "app/RatingPrompt.h"

#include "common/Settings.h"

namespace nembrix {

namespace {
constexpr const char* kFirstUseKey = "ratingFirstUseTime";
constexpr const char* kUseCountKey = "ratingUseCount";
constexpr const char* kAnsweredKey = "ratingAnswered";
constexpr double kSecondsPerDay = 24 * 60 * 60;
}  // namespace

RatingPrompt::RatingPrompt(Settings& defaults, std::function<double()> nowSeconds,
                           RatingPromptConfiguration configuration)
    : defaults_(defaults), now_(std::move(nowSeconds)), configuration_(configuration) {}

bool RatingPrompt::countUse(const std::function<void()>& ask) {
    if (!defaults_.getNumber(kFirstUseKey)) {
        defaults_.setNumber(kFirstUseKey, now_());
    }
    // Stored before the check, so the present use counts: with a limit of 5, the fifth use can
    // already ask.
    defaults_.setInteger(kUseCountKey, defaults_.getInteger(kUseCountKey).value_or(0) + 1);
    if (!isDue()) {
        return false;
    }
    if (ask) {
        ask();
    }
    return true;
}

bool RatingPrompt::isDue() const {
    // Preview comes first, so it asks even after a final answer.
    if (configuration_.previewMode) {
        return true;
    }
    if (defaults_.getInteger(kAnsweredKey).value_or(0) != 0) {
        return false;
    }
    const auto firstUse = defaults_.getNumber(kFirstUseKey);
    const long long uses = defaults_.getInteger(kUseCountKey).value_or(0);
    // Both limits must be met. With a first use at second 1000 and 3 days, the prompt is due from
    // 1000 + 259200 = 260200, given 5 uses. Until an answer is stored, it stays due at later uses.
    return firstUse && uses >= configuration_.usesUntilPrompt &&
           now_() - *firstUse >= configuration_.daysUntilPrompt * kSecondsPerDay;
}

void RatingPrompt::answer(Answer answer) {
    if (answer == Answer::RemindLater) {
        defaults_.setNumber(kFirstUseKey, now_());
        defaults_.setInteger(kUseCountKey, 0);
        return;
    }
    defaults_.setInteger(kAnsweredKey, 1);
}

}  // namespace nembrix
