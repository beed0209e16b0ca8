#pragma once

#include <functional>

namespace nembrix {

class Settings;

struct RatingPromptConfiguration {
    double daysUntilPrompt = 3.0;
    int usesUntilPrompt = 5;
    // The store page opens outside the application.
    bool displayStoreInApp = false;
    // Preview mode asks at every use (for trying the prompt out).
    bool previewMode = false;
};

// Decides when to ask the user to rate the application: once it has been in use for the
// configured days and uses. First-use time, use count and the user's answer are user defaults
// ("ratingFirstUseTime", "ratingUseCount", "ratingAnswered"), so they survive restarts. The clock
// is given (seconds; the wall clock in the application, the virtual clock in tests).
class RatingPrompt {
  public:
    enum class Answer { Rate, RemindLater, Decline };

    RatingPrompt(Settings& defaults, std::function<double()> nowSeconds,
                 RatingPromptConfiguration configuration = {});

    // Counts one use (a launch or a return to the foreground) and calls `ask` when the prompt is
    // due. True when it asked.
    bool countUse(const std::function<void()>& ask);
    bool isDue() const;
    // Rate and Decline end the prompting; RemindLater starts the days and uses anew.
    void answer(Answer answer);

    const RatingPromptConfiguration& configuration() const { return configuration_; }

  private:
    Settings& defaults_;
    std::function<double()> now_;
    RatingPromptConfiguration configuration_;
};

}  // namespace nembrix
