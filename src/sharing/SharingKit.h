#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sharing/DesktopTools.h"
#include "sharing/Sharer.h"
#include "sharing/SharingConfiguration.h"

namespace nembrix {

// Names of the targets the kit can make a sharer for.
inline constexpr const char* kEmailSharer = "email";
inline constexpr const char* kFacebookSharer = "facebook";
inline constexpr const char* kTwitterSharer = "twitter";
inline constexpr const char* kPhotoAlbumSharer = "photoAlbum";
inline constexpr const char* kInstagramSharer = "instagram";
// The desktop's own ways: the clipboard, another application, the file manager.
inline constexpr const char* kCopySharer = "copy";
inline constexpr const char* kOpenWithSharer = "openWith";
inline constexpr const char* kShowInFolderSharer = "showInFolder";

// Where the kit puts things and how it reaches the desktop. Tests give folders of their own, a
// fixed clock and a launcher that only records.
struct SharingEnvironment {
    // E-mails go to "outbox", posts for the networks to "pending" in here.
    std::string documentsDirectory;
    // The album is "Nembrix" in here.
    std::string picturesDirectory;
    // Holds the Facebook session file (readable by its owner only).
    std::string sessionDirectory;
    std::function<std::time_t()> now;
    // Starts a program without a shell; false when it is not installed or cannot start.
    std::function<bool(const std::vector<std::string>& argv)> launch;
    // Runs a desktop tool with a file as its standard input (none: empty) and says how it ended
    // (see DesktopTools.h); when unset, `launch` starts it and a start counts as done.
    std::function<ToolRun(const std::vector<std::string>& argv, const std::string& input)> run;

    // The documents and config directories, the user's pictures folder, the wall clock, and
    // programs looked up in PATH.
    static SharingEnvironment standard();
};

// The sharing component: makes sharers for the targets and keeps the Facebook session. Nothing
// goes over the network: e-mails are composed into the outbox and handed to the desktop's mail
// program, the album is a folder, and each network's post is written, with its picture, to the
// pending folder for a later upload.
class SharingKit {
  public:
    SharingKit(SharingConfiguration configuration, SharingEnvironment environment);

    // The application's kit, set up at launch by configure(); before that a kit with the settings'
    // configuration and the standard environment.
    static SharingKit& shared();
    static void configure(SharingConfiguration configuration,
                          SharingEnvironment environment = SharingEnvironment::standard());

    const SharingConfiguration& configuration() const { return configuration_; }
    const SharingEnvironment& environment() const { return environment_; }

    // A new sharer for the target, with the kit's own delegate; null for an unknown target.
    std::unique_ptr<Sharer> makeSharer(const std::string& name);
    // The kit's own screens: they hear every share whose delegate was not replaced.
    void setDefaultDelegate(SharerDelegate* delegate) { defaultDelegate_ = delegate; }

    bool isFacebookAuthorized() const;
    // Forgets the stored session.
    void logoutFacebook();
    // Keeps a session; the token is stored in a file only its owner can read, never logged. An
    // empty token is no session: nothing is stored and the answer is false.
    bool storeFacebookSession(const std::string& accessToken, long long expiresInSeconds);
    // The answer to a URL coming back from the Facebook login: true when it was a callback for
    // the configured application identifier carrying a token (which is then kept).
    bool handleFacebookURL(const std::string& url);

  private:
    std::string sessionPath() const;

    SharingConfiguration configuration_;
    SharingEnvironment environment_;
    SharerDelegate* defaultDelegate_ = nullptr;
};

}  // namespace nembrix
