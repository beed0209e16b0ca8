/*
 * Ties the application's launch, return to the foreground and incoming URLs to the sharing kit and
 * the rating prompt. Launching and returning both end in countUse(), which lets the rating prompt
 * decide whether showRatingPrompt() is called. The sheet held in `ratingSheet_` marks a question
 * still open, and its entries carry the answer back to the prompt and then clear that member.
 */
#include "app/ESAppDelegate.h"

#include <ctime>

#include "common/Log.h"
#include "common/Settings.h"
#include "platform/Window.h"
#include "platform/devices/ESVolumeButtonListener.h"
#include "sharing/FacebookURL.h"
#include "widgets/ESActionSheet.h"
#include "widgets/ESTheme.h"

namespace nembrix {

RatingPromptConfiguration ESAppDelegate::ratingConfiguration() {
    RatingPromptConfiguration configuration;
    configuration.daysUntilPrompt = 3.0;
    configuration.usesUntilPrompt = 5;
    configuration.displayStoreInApp = false;
    configuration.previewMode = false;
    return configuration;
}

ESAppDelegate::Setup ESAppDelegate::standardSetup() {
    Setup setup;
    setup.defaults = &Settings::shared();
    setup.now = [] { return static_cast<double>(std::time(nullptr)); };
    setup.sharing = SharingEnvironment::standard();
    return setup;
}

// `defaults` is dereferenced here, so it must be set before the delegate is built. The prompt is
// built from `setup_`, which works because `setup_` is declared before `ratingPrompt_` in the
// class.
ESAppDelegate::ESAppDelegate(Setup setup)
    : setup_(std::move(setup)),
      ratingPrompt_(*setup_.defaults, setup_.now, ratingConfiguration()) {}

ESAppDelegate::~ESAppDelegate() {
    // The sheet's entries hold a bare `this`, so a sheet still open is closed before the delegate
    // goes.
    if (ratingSheet_) {
        ratingSheet_->close();
    }
}

bool ESAppDelegate::didFinishLaunching() {
    SharingKit::configure(SharingConfiguration::fromSettings(*setup_.defaults), setup_.sharing);
    SharingKit::shared().setDefaultDelegate(&sharingAlerts_);
    applyTheme();
    ESVolumeButtonListener::instance().initialize();
    if (setup_.makeRootScreen) {
        if (const auto& window = Application::shared().window()) {
            window->setRootViewController(setup_.makeRootScreen());
        }
    }
    // Runs even when no first screen was made, and before the use is counted, so whatever it shows
    // comes ahead of the rating question.
    if (setup_.afterLaunch) {
        setup_.afterLaunch();
    }
    countUse();
    return true;
}

void ESAppDelegate::willEnterForeground() {
    countUse();
}

void ESAppDelegate::countUse() {
    ratingPrompt_.countUse([this] { showRatingPrompt(); });
}

void ESAppDelegate::showRatingPrompt() {
    const auto& window = Application::shared().window();
    // The use has already been counted by now; a second sheet is not stacked on one that still
    // waits for an answer.
    if (!window || ratingSheet_) {
        return;
    }
    // Builds one handler per entry, with the answer copied into it. The reset comes last because
    // it may release the last reference to the sheet, and it lets a later prompt show again.
    auto answer = [this](RatingPrompt::Answer a) {
        return [this, a](ESActionSheet& sheet) {
            ratingPrompt_.answer(a);
            if (a == RatingPrompt::Answer::Rate) {
                if (const auto url = setup_.defaults->getString("ratingURL")) {
                    Application::shared().openURL(*url);
                }
            }
            sheet.close();
            ratingSheet_.reset();
        };
    };
    ratingSheet_ = ESActionSheet::create();
    ratingSheet_->setTitle("If you enjoy using Nembrix, would you mind rating it?");
    ratingSheet_->addEntryWithTitle("Rate Nembrix", nullptr, false,
                                    answer(RatingPrompt::Answer::Rate));
    ratingSheet_->addEntryWithTitle("Remind me later", nullptr, false,
                                    answer(RatingPrompt::Answer::RemindLater));
    ratingSheet_->addEntryWithTitle("No, thanks", nullptr, true,
                                    answer(RatingPrompt::Answer::Decline));
    ratingSheet_->showInView(*window);
}

bool ESAppDelegate::handleOpenURL(const std::string& url) {
    const std::string& appId = SharingKit::shared().configuration().facebookAppId;
    if (isFacebookCallbackURL(url, appId)) {
        return SharingKit::shared().handleFacebookURL(url);
    }
    return true;
}

}  // namespace nembrix
