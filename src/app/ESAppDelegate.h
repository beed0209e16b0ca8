#pragma once

#include <functional>
#include <memory>

#include "app/RatingPrompt.h"
#include "platform/Application.h"
#include "platform/ViewController.h"
#include "sharing/SharingAlerts.h"
#include "sharing/SharingKit.h"

namespace nembrix {

class Settings;
class ESActionSheet;

// The application's delegate: at launch it configures the sharing kit, applies the theme, starts
// the volume-button listener, installs the first screen and counts a use for the rating prompt; it
// answers URLs coming back from the Facebook login.
class ESAppDelegate : public ApplicationDelegate {
  public:
    struct Setup {
        Settings* defaults = nullptr;
        // Seconds on the clock the rating prompt counts days with.
        std::function<double()> now;
        SharingEnvironment sharing;
        // The first screen (the capture screen); none leaves the window empty.
        std::function<ViewControllerPtr()> makeRootScreen;
        // Runs once the first screen is in the window (the documents folder's checks).
        std::function<void()> afterLaunch;
    };
    // The application's own setup: the shared settings, the wall clock, the standard sharing
    // environment and no first screen.
    static Setup standardSetup();

    explicit ESAppDelegate(Setup setup);
    ~ESAppDelegate() override;

    bool didFinishLaunching() override;
    void willEnterForeground() override;
    void willResignActive() override {}
    bool openURL(const std::string& url) override { return handleOpenURL(url); }
    // URLs whose scheme is exactly "fb" + the configured identifier go to the kit's Facebook
    // handler, whose answer is returned; every other URL is accepted without action.
    bool handleOpenURL(const std::string& url);

    RatingPrompt& ratingPrompt() { return ratingPrompt_; }
    // The prompt on screen, if any.
    const std::shared_ptr<ESActionSheet>& ratingSheet() const { return ratingSheet_; }

    // The rating prompt's values: 3 days, 5 uses, store outside, no preview.
    static RatingPromptConfiguration ratingConfiguration();

  private:
    void countUse();
    void showRatingPrompt();

    Setup setup_;
    RatingPrompt ratingPrompt_;
    SharingAlerts sharingAlerts_;
    std::shared_ptr<ESActionSheet> ratingSheet_;
};

}  // namespace nembrix
