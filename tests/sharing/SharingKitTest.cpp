/*
 * Exercises the sharing kit end to end: a fixture builds a kit whose folders lie in a temporary
 * directory, whose clock stands still and whose program launches are recorded instead of carried
 * out. A test sets which tools can start, shares a picture through one target, then reads the
 * delegate's events, the recorded commands and the files left on disk. The results are read
 * straight after the call, so the tests rely on a share being complete when it returns. Events and
 * commands pile up over a test, which is why many checks look at the last entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "common/AtomicFile.h"
#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "sharing/MimeReader.h"
#include "sharing/SharingKit.h"
#include "sharing/TestSharingEnvironment.h"
#include "test_support/Pictures.h"
#include "test_support/TempDir.h"

namespace nembrix {
namespace {

namespace fs = std::filesystem;

// An unreadable file gives an empty string, so the failure shows up in the check that follows,
// such as the message not parsing.
std::string readText(const std::string& path) {
    const auto bytes = readFileBytes(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// A missing folder gives an empty list, just like an empty one. The names are sorted because a
// directory iterator promises no order.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Nothing here clears the events, so two shares in one test leave four entries; the error text is
// that of the latest failure.
struct RecordingDelegate : SharerDelegate {
    std::vector<std::string> events;
    std::string error;
    void sharerStartedSending(Sharer&) override { events.push_back("started"); }
    void sharerFinishedSending(Sharer&) override { events.push_back("finished"); }
    void sharerFailedWithError(Sharer&, const std::string& e, bool) override {
        events.push_back("failed");
        error = e;
    }
};

class SharingKitTest : public testing::Test {
  protected:
    SharingKitTest() {
        SharingEnvironment env = testSharingEnvironment(dir_);
        // Both launchers write to the same list, so its order is the order in which the kit tried
        // the programs, including those that failed to start.
        env.launch = [this](const std::vector<std::string>& argv) {
            launched_.push_back(argv);
            return programsInstalled_;
        };
        // Desktop tools: those in `tools_` end with status 0 (with `programsInstalled_`, every
        // one but xdg-email, as on a desktop without its scripts), the others cannot start.
        env.run = [this](const std::vector<std::string>& argv, const std::string& input) {
            launched_.push_back(argv);
            // Only tools started through this launcher add an input, so an index here need not
            // match the same index in the list of commands.
            inputs_.push_back(input);
            ToolRun run;
            run.started =
                tools_.count(argv.front()) || (programsInstalled_ && argv.front() != "xdg-email");
            run.ended = run.started;
            // The status is chosen by the test for tools that start; one that does not start
            // reports -1 and counts as not ended.
            run.status = run.started ? statusOf_ : -1;
            return run;
        };
        SharingConfiguration config;
        config.facebookAppId = "123456789012345";
        kit_ = std::make_unique<SharingKit>(config, env);
        kit_->setDefaultDelegate(&delegate_);
    }

    // Records a failure and returns null for a target the kit does not know. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value. The sharer is handed back
    // so that a test can read its result path and message.
    std::unique_ptr<Sharer> share(const std::string& target, const Picture& picture,
                                  const std::string& title = "Created in Nembrix \n") {
        auto sharer = kit_->makeSharer(target);
        EXPECT_TRUE(sharer) << target;
        if (sharer) {
            sharer->setItem({picture, title});
            sharer->share();
        }
        return sharer;
    }

    // Stored turned a quarter: the shared picture must come out upright, 60 wide and 80 high.
    const Picture turned_{makeTestCard(80, 60), ImageOrientationRight};
    TempDir dir_;
    std::vector<std::vector<std::string>> launched_;
    std::vector<std::string> inputs_;
    std::set<std::string> tools_;
    int statusOf_ = 0;
    bool programsInstalled_ = false;
    RecordingDelegate delegate_;
    // Declared last and therefore destroyed first: the kit holds a pointer to the delegate and
    // launchers that write to the members above, so these must outlive it.
    std::unique_ptr<SharingKit> kit_;
};

TEST_F(SharingKitTest, EmailIsSavedWithThePictureAndHandedToTheMailProgram) {
    // The first round has no program that starts, the second has all but xdg-email. Both must
    // finish and both end with an attempt at xdg-open, since the saved message is a result in
    // itself.
    for (const bool installed : {false, true}) {
        programsInstalled_ = installed;
        auto sharer = share(kEmailSharer, turned_);
        EXPECT_EQ(delegate_.events.back(), "finished");
        const std::string path = sharer->resultPath();
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir_.path("documents/outbox")));
        EXPECT_EQ(fs::path(path).extension(), ".eml");
        EXPECT_EQ(launched_.back(), (std::vector<std::string>{"xdg-open", path}));
        // Without a mail program the user is told where the message is.
        EXPECT_EQ(sharer->resultMessage().find(path) != std::string::npos, !installed);

        const ReadMessage read = readMessage(readText(path));
        ASSERT_TRUE(read.parsed);
        // The default title ends in a space and a line break; neither may be left in the subject.
        EXPECT_EQ(read.subject, "Created in Nembrix");
        std::vector<ReadMessage::Part> pictures;
        for (const auto& part : read.parts) {
            if (part.type == "image/jpeg") {
                pictures.push_back(part);
            }
        }
        ASSERT_EQ(pictures.size(), 1u);
        // Compares byte for byte, so the mail must carry the upright pixels encoded with the
        // codec's default settings, and the attachment must survive the mail encoding unchanged.
        const Bytes expected = encodeJpeg(turned_.upright().pixels(), ImageOrientationUp);
        EXPECT_EQ(pictures[0].content, std::string(expected.begin(), expected.end()));
        const auto decoded =
            decodeJpeg(reinterpret_cast<const uint8_t*>(pictures[0].content.data()),
                       pictures[0].content.size(), "mail");
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), 60);
        EXPECT_EQ(decoded->pixelHeight(), 80);
    }
    // Two messages in the same second: two files.
    EXPECT_EQ(filesIn(dir_.path("documents/outbox")).size(), 2u);
}

// Where the desktop has xdg-email, the mail program gets the photo as an attachment.
TEST_F(SharingKitTest, EmailAttachesThePhotoThroughTheDesktopsMailTool) {
    // Only this tool starts, so the result is a picture file rather than the saved message of the
    // test above.
    tools_ = {"xdg-email"};
    auto sharer = share(kEmailSharer, turned_);
    EXPECT_EQ(delegate_.events.back(), "finished");
    const std::string path = sharer->resultPath();
    EXPECT_EQ(fs::path(path).extension(), ".jpg");
    ASSERT_FALSE(launched_.empty());
    // The title is passed as one argument with its trailing line break intact, unlike the subject
    // of a saved message.
    EXPECT_EQ(launched_.back(),
              (std::vector<std::string>{"xdg-email", "--utf8", "--subject", "Created in Nembrix \n",
                                        "--attach", path}));
    const auto attached = readJpegFile(path);
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->pixelWidth(), 60);
    EXPECT_NE(sharer->resultMessage().find("attachment"), std::string::npos);
}

// Copy, Open With and Show in Folder: done only when the desktop's tool says so; otherwise the
// share fails and names where the picture was saved.
TEST_F(SharingKitTest, DesktopWaysReportOnlyWhatHappened) {
    // The first tool is the one tried first, not the one that succeeded. With only xdg-open
    // present, Show in Folder tries dbus-send, which cannot start, and still ends as done. A tool
    // that starts but ends with status 1 counts as a failure, as the second row shows for xclip.
    struct Case {
        const char* target;
        std::set<std::string> tools;
        int status;
        bool done;
        const char* firstTool;
    } cases[] = {
        {kCopySharer, {"xclip"}, 0, true, "xclip"},
        {kCopySharer, {"xclip"}, 1, false, "xclip"},
        {kCopySharer, {}, 0, false, "xclip"},
        {kOpenWithSharer, {"xdg-open"}, 0, true, "xdg-open"},
        {kOpenWithSharer, {}, 0, false, "xdg-open"},
        {kShowInFolderSharer, {"dbus-send"}, 0, true, "dbus-send"},
        {kShowInFolderSharer, {"xdg-open"}, 0, true, "dbus-send"},
        {kShowInFolderSharer, {}, 0, false, "dbus-send"},
    };
    ::unsetenv("WAYLAND_DISPLAY");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " with " + std::to_string(c.tools.size()) +
                     " tools, status " + std::to_string(c.status));
        tools_ = c.tools;
        statusOf_ = c.status;
        // The checks below read the first command and the first input, which would otherwise be
        // those of the previous case.
        launched_.clear();
        inputs_.clear();
        auto sharer = share(c.target, turned_);
        ASSERT_FALSE(launched_.empty());
        EXPECT_EQ(launched_.front().front(), c.firstTool);
        EXPECT_EQ(delegate_.events.back(), c.done ? "finished" : "failed");
        // The picture is kept either way, and a failure says where.
        const std::string saved = c.done ? sharer->resultPath() : std::string();
        if (c.done) {
            EXPECT_TRUE(fs::exists(saved));
        } else {
            EXPECT_NE(delegate_.error.find(dir_.path("documents/shared")), std::string::npos)
                << delegate_.error;
        }
        // Wrapping the target in a string compares the text instead of two addresses. This block
        // also runs for the failing copies, because the launcher records the input before it
        // decides whether the tool starts.
        if (std::string(c.target) == kCopySharer) {
            // The clipboard tool reads the picture, as PNG, from its standard input.
            ASSERT_FALSE(inputs_.empty());
            // What the launcher receives as input is the path of the file to feed to the tool, not
            // the picture's bytes.
            EXPECT_EQ(fs::path(inputs_.front()).extension(), ".png");
            const auto png = readPngFile(inputs_.front());
            ASSERT_TRUE(png);
            EXPECT_EQ(png->pixelWidth(), 60);
            EXPECT_EQ(png->pixelHeight(), 80);
        }
    }
}

TEST_F(SharingKitTest, AlbumNeverOverwritesAndSavesUpright) {
    share(kPhotoAlbumSharer, turned_);
    // The clock does not move between the two shares, so a file name made from the time alone
    // would be the same twice.
    share(kPhotoAlbumSharer, turned_);
    const std::string album = dir_.path("Pictures/Nembrix");
    const auto files = filesIn(album);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(delegate_.events,
              (std::vector<std::string>{"started", "finished", "started", "finished"}));
    for (const auto& name : files) {
        const auto picture = readJpegFile(album + "/" + name);
        ASSERT_TRUE(picture) << name;
        // The turn must be in the pixels themselves: an orientation of up together with 60 by 80
        // rules out a file that merely carries a rotation tag.
        EXPECT_EQ(picture->imageOrientation(), ImageOrientationUp);
        EXPECT_EQ(picture->pixelWidth(), 60);
        EXPECT_EQ(picture->pixelHeight(), 80);
    }
}

TEST_F(SharingKitTest, UnwritablePicturesFolderFailsWithAClearMessage) {
    // A file where the pictures folder should be: no folder can be made in it (even as root).
    ASSERT_TRUE(writeFileAtomically(dir_.path("Pictures"), std::string("not a folder")));
    auto sharer = share(kPhotoAlbumSharer, turned_);
    EXPECT_EQ(delegate_.events, (std::vector<std::string>{"started", "failed"}));
    EXPECT_NE(delegate_.error.find(dir_.path("Pictures/Nembrix")), std::string::npos)
        << delegate_.error;
    // The file standing in the way must keep its content; a failed share may not replace it.
    EXPECT_EQ(readText(dir_.path("Pictures")), "not a folder");
}

TEST_F(SharingKitTest, NetworksWritePendingPostsWithTextPictureAndTime) {
    const struct {
        const char* target;
        const char* text;
    } cases[] = {{kTwitterSharer, "Created in #nembrix \n"},
                 {kInstagramSharer, "Created in #nembrix \n"},
                 {kFacebookSharer, "Created in Nembrix \n"}};
    for (const auto& c : cases) {
        auto sharer = share(c.target, turned_, c.text);
        ASSERT_EQ(delegate_.events.back(), "finished") << c.target;
        const auto post = nlohmann::json::parse(readText(sharer->resultPath()));
        EXPECT_EQ(post["service"], c.target);
        // The text is kept exactly, with its trailing space and line break.
        EXPECT_EQ(post["text"], c.text);
        // This is the fixture's fixed clock, 1,800,000,000 seconds after the epoch, written in
        // UTC.
        EXPECT_EQ(post["time"], "2027-01-15T08:00:00Z");
        // The post names its picture relative to the pending folder, so the two files have to stay
        // together.
        const auto picture =
            readJpegFile(dir_.path("documents/pending/") + post["picture"].get<std::string>());
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->pixelWidth(), 60);
    }
    // Three posts with two files each, the JSON and its picture, make six; fewer would mean that
    // one overwrote another.
    EXPECT_EQ(filesIn(dir_.path("documents/pending")).size(), 6u);
}

TEST_F(SharingKitTest, FacebookSessionComesWithAHandBackAndGoesWithLogout) {
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    // Keeping a post for later is no login, and a session without a token is none either.
    share(kFacebookSharer, turned_);
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    EXPECT_FALSE(fs::exists(dir_.path("config/facebook-session.json")));
    EXPECT_FALSE(kit_->storeFacebookSession("", 0));
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    // No session has been stored yet, so the folder may not exist; creating one that is already
    // there does no harm.
    fs::create_directories(dir_.path("config"));
    ASSERT_TRUE(writeFileAtomically(dir_.path("config/facebook-session.json"),
                                    std::string(R"({"accessToken": "", "expiresAt": 0})")));
    EXPECT_FALSE(kit_->isFacebookAuthorized()) << "an empty session from an earlier version";

    // The scheme has to be fb followed by the app ID given in the fixture's configuration. This
    // one carries another ID, so its token is refused.
    EXPECT_FALSE(kit_->handleFacebookURL("fb999999999999999://authorize#access_token=abc"));
    EXPECT_FALSE(kit_->isFacebookAuthorized());
    // The token and its lifetime come in the fragment. With the clock standing still, the 60
    // seconds cannot run out during the test.
    EXPECT_TRUE(
        kit_->handleFacebookURL("fb123456789012345://authorize#access_token=secret&expires_in=60"));
    EXPECT_TRUE(kit_->isFacebookAuthorized());
    const std::string session = dir_.path("config/facebook-session.json");
    // The file holds an access token, so only its owner may read or write it. The mask leaves just
    // the permission bits to compare.
    EXPECT_EQ(fs::status(session).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    kit_->logoutFacebook();
    EXPECT_FALSE(fs::exists(session));
}

TEST_F(SharingKitTest, UnknownTargetsAndEmptyPicturesShareNothing) {
    // An unknown target yields no sharer and no event, so the two events checked below come from
    // the empty picture alone.
    EXPECT_FALSE(kit_->makeSharer("print"));
    share(kPhotoAlbumSharer, Picture());
    EXPECT_EQ(delegate_.events, (std::vector<std::string>{"started", "failed"}));
    EXPECT_TRUE(filesIn(dir_.path("Pictures/Nembrix")).empty());
}

}  // namespace
}  // namespace nembrix
