/*
 * Implements the share targets and the sequence of one share. Sharer::share reports the start,
 * lets the subclass's post do the work and turns its Outcome into stored results and a finished or
 * failed event. The post methods encode the picture, save it through writeUnderUnusedName and, for
 * mail and the desktop targets, hand it to an external program with runTool. Folders, clock and
 * tool runner come from the kit's environment, so a kit with another environment redirects all of
 * them. The classes stay private to this code and are created by the make functions.
 */
#include "sharing/Sharers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/Paths.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "sharing/EmailMessage.h"
#include "sharing/SharingKit.h"

namespace nembrix {

namespace {

// The formats used here give at most 19 characters for present-day dates, such as "2024-05-01
// 12.30.00", well inside the buffer. A format that did not fit would leave its contents undefined.
std::string formatTime(std::time_t time, const char* format, bool local) {
    std::tm parts{};
    if (local) {
        localtime_r(&time, &parts);
    } else {
        gmtime_r(&time, &parts);
    }
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// How a desktop tool went, through the environment's runner (or its launcher, where a start is
// all it can tell).
ToolRun runTool(const SharingEnvironment& env, const std::vector<std::string>& argv,
                const std::string& input = {}) {
    // A full runner takes precedence, as it can report how the tool ended.
    if (env.run)
        return env.run(argv, input);
    ToolRun run;
    // With neither runner nor launcher both flags are false and the status is -1, so callers go on
    // to their fallback.
    run.started = run.ended = env.launch && env.launch(argv);
    run.status = run.started ? 0 : -1;
    return run;
}

Bytes uprightJpeg(const Picture& picture) {
    // The photo leaves with the metadata its set's first picture brought.
    const Picture upright = picture.upright();
    // The pixels are already turned, so the orientation is given as up; the old value would make
    // viewers turn the picture a second time.
    return encodeJpeg(upright.pixels(), ImageOrientationUp, 100, upright.metadata().get());
}

// Writes `bytes` as stem + extension in `directory`, or stem + " 2", " 3", ... when that name is
// taken: an existing file is never replaced. The path, or nullopt with `error` set.
std::optional<std::string> writeUnderUnusedName(const std::string& directory,
                                                const std::string& stem,
                                                const std::string& extension, const Bytes& bytes,
                                                std::string& error) {
    if (!makeDirectories(directory)) {
        error = "Could not create the folder " + directory + ": " + std::strerror(errno);
        return std::nullopt;
    }
    constexpr int kMaxAttempts = 10000;
    // The first try has no number: "a.jpg", then "a 2.jpg", then "a 3.jpg".
    for (int n = 1; n <= kMaxAttempts; ++n) {
        std::string name = stem;
        if (n > 1) {
            name += ' ';
            name += std::to_string(n);
        }
        name += extension;
        const std::string path = joinPath(directory, name);
        // The write itself refuses a taken name, so there is no gap between a check and the write
        // in which another program could create the file.
        if (writeFileAtomically(path, bytes, {.replace = false})) {
            return path;
        }
        // Only a taken name is worth another try; a full disk or missing permission would fail for
        // the next name as well.
        if (errno != EEXIST) {
            error = "Could not write " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    error = "Could not find a free file name in " + directory;
    return std::nullopt;
}

// Works down three steps: xdg-email with the JPEG attached, a composed .eml opened with xdg-open,
// and the .eml merely saved. The share fails only when the .eml cannot be written.
class EmailSharer : public Sharer {
  public:
    explicit EmailSharer(SharingKit& kit) : Sharer(kEmailSharer), kit_(kit) {}

  private:
    Outcome post(const ShareItem& item) override {
        const auto& env = kit_.environment();
        const std::time_t now = env.now();
        EmailContent content;
        content.subject = item.title;
        content.text = item.title;
        content.jpeg = uprightJpeg(item.picture);
        content.attachmentName = kit_.configuration().applicationName + ".jpg";
        content.date = now;
        std::string error;
        // The mail program's own compose window with the photo attached, where the desktop
        // offers it.
        const std::string stem =
            kit_.configuration().applicationName + " " + formatTime(now, "%Y-%m-%d %H.%M.%S", true);
        // If the attachment cannot be saved, its error is not reported; the .eml below is tried
        // and sets its own error if it fails too.
        if (const auto attachment = writeUnderUnusedName(joinPath(env.documentsDirectory, "outbox"),
                                                         stem, ".jpg", content.jpeg, error)) {
            if (runTool(env,
                        {"xdg-email", "--utf8", "--subject", item.title, "--attach", *attachment})
                    .succeeded())
                return {true, *attachment,
                        "The photo was handed to your mail program as an attachment."};
            // The .eml carries the picture itself, so the separate copy would be left over in the
            // outbox.
            std::remove(attachment->c_str());
        }
        const std::string message = composeEmail(content);
        const auto path = writeUnderUnusedName(
            joinPath(env.documentsDirectory, "outbox"),
            kit_.configuration().applicationName + " " + formatTime(now, "%Y-%m-%d %H.%M.%S", true),
            ".eml", Bytes(message.begin(), message.end()), error);
        if (!path) {
            return {false, "", error};
        }
        if (runTool(env, {"xdg-open", *path}).succeeded()) {
            return {true, *path, "The message was handed to your mail program."};
        }
        // Still a success: the message exists on disk and the text tells the user how to send it.
        return {true, *path,
                "No mail program took the message: it was saved as " + *path +
                    " (open it with your mail program to send it)."};
    }

    SharingKit& kit_;
};

// Saves into a subfolder of the pictures directory named after the application. No tool is run, so
// the outcome depends on the write alone.
class PhotoAlbumSharer : public Sharer {
  public:
    explicit PhotoAlbumSharer(SharingKit& kit) : Sharer(kPhotoAlbumSharer), kit_(kit) {}

  private:
    Outcome post(const ShareItem& item) override {
        const auto& env = kit_.environment();
        const std::string& app = kit_.configuration().applicationName;
        std::string error;
        const auto path =
            writeUnderUnusedName(joinPath(env.picturesDirectory, app),
                                 app + " " + formatTime(env.now(), "%Y-%m-%d %H.%M.%S", true),
                                 ".jpg", uprightJpeg(item.picture), error);
        if (!path) {
            return {false, "", error};
        }
        return {true, *path, "The picture was saved as " + *path};
    }

    SharingKit& kit_;
};

// Stores a post as two files in the "pending" folder: the JPEG and a JSON record that names it.
// The picture is written first, because the record needs the name it finally got.
class PendingPostSharer : public Sharer {
  public:
    PendingPostSharer(SharingKit& kit, const std::string& name) : Sharer(name), kit_(kit) {}

  private:
    Outcome post(const ShareItem& item) override {
        const auto& env = kit_.environment();
        const std::time_t now = env.now();
        const std::string folder = joinPath(env.documentsDirectory, "pending");
        // UTC, unlike the names in the user's own folders, so the stamp does not shift with the
        // time zone: "20240501T123000Z".
        const std::string stem = name() + " " + formatTime(now, "%Y%m%dT%H%M%SZ", false);
        std::string error;
        const auto picture =
            writeUnderUnusedName(folder, stem, ".jpg", uprightJpeg(item.picture), error);
        if (!picture) {
            return {false, "", error};
        }
        // Skips the folder and one separator: with "/d/pending" (10 characters),
        // "/d/pending/X.jpg" is cut at 11 and leaves "X.jpg". This needs joinPath to add exactly
        // one slash.
        const std::string pictureName = picture->substr(folder.size() + 1);
        const nlohmann::json post = {
            {"service", name()},
            {"text", item.title},
            {"picture", pictureName},
            {"time", formatTime(now, "%Y-%m-%dT%H:%M:%SZ", false)},
        };
        const std::string text = post.dump(4) + "\n";
        // Removes the four characters of ".jpg". A picture saved as "X 2.jpg" thus gets the record
        // "X 2.json", so the pair normally shares a stem; if that is taken too, the "picture"
        // field still links them.
        const std::string postStem = pictureName.substr(0, pictureName.size() - 4);
        const auto record =
            writeUnderUnusedName(folder, postStem, ".json", Bytes(text.begin(), text.end()), error);
        if (!record) {
            // Without its record the picture would wait in the folder with nothing referring to
            // it.
            std::remove(picture->c_str());
            return {false, "", error};
        }
        // On the desktop nothing is posted yet: the user is told so, and where the post is.
        return {true, *record, "Saved for posting: the picture waits in " + folder};
    }

    SharingKit& kit_;
};

// The desktop's ways to pass a picture on. The picture is saved first, so that whatever the
// tools do, the user is told where it is.
class DesktopSharer : public Sharer {
  public:
    DesktopSharer(SharingKit& kit, const std::string& name) : Sharer(name), kit_(kit) {}

  private:
    Outcome post(const ShareItem& item) override {
        const auto& env = kit_.environment();
        const std::string& app = kit_.configuration().applicationName;
        const Picture upright = item.picture.upright();
        // The sharer's name picks the route: the clipboard, the picture application, or for any
        // other name the file manager.
        const bool copy = name() == kCopySharer;
        // Clipboards of both desktops take PNG; files for people stay JPEG. The PNG takes the
        // name reserved for it.
        const Bytes bytes = copy ? Bytes{} : encodeJpeg(upright.pixels(), ImageOrientationUp);
        std::string error;
        const auto path =
            writeUnderUnusedName(joinPath(env.documentsDirectory, "shared"),
                                 app + " " + formatTime(env.now(), "%Y-%m-%d %H.%M.%S", true),
                                 copy ? ".png" : ".jpg", bytes, error);
        if (!path)
            return {false, "", error};
        if (copy) {
            if (!writePngFile(*path, upright.pixels())) {
                // Takes away the reserved file, which holds no usable picture.
                std::remove(path->c_str());
                return {false, "", "Could not write " + *path + "."};
            }
            return toClipboard(*path);
        }
        if (name() == kOpenWithSharer) {
            if (runTool(env, {"xdg-open", *path}).succeeded())
                return {true, *path, "The photo was handed to your picture application."};
            // A failure that still carries a path: the saved photo is kept and the message says
            // where. The file manager and clipboard failures do the same.
            return {false, *path,
                    "No application could be started for the photo (xdg-open failed). It is saved "
                    "as " +
                        *path + "."};
        }
        // The file manager shows the file itself where it can, else its folder.
        const std::string uri = "file://" + *path;
        // --print-reply makes dbus-send wait for the answer, so a missing file manager service
        // shows up as a failure and the folder is tried next.
        if (runTool(env,
                    {"dbus-send", "--session", "--print-reply",
                     "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                     "org.freedesktop.FileManager1.ShowItems", "array:string:" + uri, "string:"})
                .succeeded())
            return {true, *path, "The file manager shows the photo: " + *path};
        // The folder is opened rather than the file, because xdg-open on the file would start a
        // picture viewer.
        const std::string folder = std::filesystem::path(*path).parent_path().string();
        if (runTool(env, {"xdg-open", folder}).succeeded())
            return {true, *path, "The file manager shows the folder of the photo: " + *path};
        return {false, *path,
                "No file manager could be opened. The photo is saved as " + *path + "."};
    }

    // Wayland's tool under Wayland, X11's otherwise; each must say it holds the picture.
    Outcome toClipboard(const std::string& png) {
        const auto& env = kit_.environment();
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::vector<std::vector<std::string>> tools;
        // A variable that is set but empty counts as no Wayland. When wl-copy fails, xclip is
        // still tried, which can work through an X11 server running beside Wayland.
        if (wayland && *wayland)
            tools.push_back({"wl-copy", "--type", "image/png"});
        tools.push_back({"xclip", "-selection", "clipboard", "-t", "image/png", "-i"});
        for (const auto& tool : tools)
            if (runTool(env, tool, png).succeeded())
                return {true, png, "The photo is on the clipboard, ready to paste."};
        return {false, png,
                "The photo could not be put on the clipboard (it needs wl-copy under Wayland or "
                "xclip under X11). It is saved as " +
                    png + "."};
    }

    SharingKit& kit_;
};

}  // namespace

// The sharer keeps a reference to the kit, so the kit must outlive it; the same holds for the
// other make functions. The name is not checked here.
std::unique_ptr<Sharer> makeDesktopSharer(SharingKit& kit, const std::string& name) {
    return std::make_unique<DesktopSharer>(kit, name);
}

std::unique_ptr<Sharer> makeEmailSharer(SharingKit& kit) {
    return std::make_unique<EmailSharer>(kit);
}
std::unique_ptr<Sharer> makePhotoAlbumSharer(SharingKit& kit) {
    return std::make_unique<PhotoAlbumSharer>(kit);
}
std::unique_ptr<Sharer> makePendingPostSharer(SharingKit& kit, const std::string& name) {
    return std::make_unique<PendingPostSharer>(kit, name);
}

// The delegate is called synchronously and may be null. It is read afresh for each event, so one
// replaced during the started event does not get the later ones.
void Sharer::share() {
    if (delegate_) {
        delegate_->sharerStartedSending(*this);
    }
    Outcome outcome;
    // An empty picture fails here, after the started event, so the post methods can rely on having
    // pixels.
    if (item_.picture.empty()) {
        outcome.message = "There is no picture to share.";
    } else {
        outcome = post(item_);
    }
    // Stored before the final event, so the delegate can read resultPath and resultMessage while
    // handling it. They are set on failure too, where the path may be empty.
    resultPath_ = outcome.path;
    resultMessage_ = outcome.message;
    if (!outcome.ok) {
        ESLog("Sharing to %s failed: %s", name_.c_str(), outcome.message.c_str());
        if (delegate_) {
            // shouldRelogin is false for each failure, as no target here logs in while sharing.
            delegate_->sharerFailedWithError(*this, outcome.message, false);
        }
        return;
    }
    if (delegate_) {
        delegate_->sharerFinishedSending(*this);
    }
}

}  // namespace nembrix
