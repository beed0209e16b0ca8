/*
 * Checks sound players, system sounds, the volume session and device orientation without real
 * hardware, and that opening the SDL output prints nothing. Sounds go to a scripted output, and
 * time moves only when a test advances the main loop's virtual clock, so ends and notices come at
 * exact moments. The loop, the shared output, the session and the orientation source are
 * process-wide, so tests reset them first. Reports are expected from the loop and not from inside
 * the call that causes them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "common/Log.h"
#include "common/Resources.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/devices/Audio.h"
#include "platform/devices/AudioSession.h"
#include "platform/devices/DeviceOrientationSource.h"
#include "platform/devices/SdlAudioOutput.h"
#include "test_support/TempDir.h"

using namespace nembrix;

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The virtual clock comes first, so that playback is timed by advance() and not by real
        // waiting.
        RunLoop::reset(RunLoop::ClockKind::Virtual);
        output_ = std::make_shared<ScriptedAudioOutput>();
        // Each scripted sound lasts 0.4 seconds, whatever its file holds; the times in the tests
        // rest on this.
        output_->setDuration(0.4);
        AudioOutput::setShared(output_);
        std::ofstream(dir_.path("bad.mp3")) << "this is not a sound";
    }
    // The shared output would otherwise stay in place for later tests.
    void TearDown() override { AudioOutput::setShared(nullptr); }
    std::string sound(const std::string& name) { return resourcePath("sounds/" + name); }

    TempDir dir_;
    std::shared_ptr<ScriptedAudioOutput> output_;
};

TEST_F(AudioTest, PlayersReportTheirEndOnTheMainLoop) {
    struct Case {
        std::string path;
        bool finishes, decodeError;
    } cases[] = {{sound("one.mp3"), true, false}, {dir_.path("bad.mp3"), false, true}};
    // The bad file exists, so creating a player for it succeeds and the fault shows only after
    // play().
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto player = AudioPlayer::create(c.path);
        ASSERT_TRUE(player);
        int finished = 0, errors = 0;
        // Adds 1 only for a successful end, so an end reported with false would not count.
        player->didFinishPlaying = [&](AudioPlayer&, bool ok) { finished += ok; };
        player->decodeErrorDidOccur = [&](AudioPlayer&, const std::string&) { ++errors; };
        player->setVolume(0.2f);
        ASSERT_TRUE(player->prepareToPlay());
        ASSERT_TRUE(player->play());
        EXPECT_EQ(finished + errors, 0) << "nothing is reported inside play()";
        // At 0.3 seconds the 0.4 second sound is still playing, but a decoding error must already
        // have been reported.
        RunLoop::main().advance(0.3);
        EXPECT_EQ(errors, c.decodeError ? 1 : 0);
        // The clock now stands at 0.5 seconds, past the end of the sound.
        RunLoop::main().advance(0.2);
        EXPECT_EQ(finished, c.finishes ? 1 : 0);
        EXPECT_FALSE(player->isPlaying());
    }
    EXPECT_EQ(AudioPlayer::create(dir_.path("missing.mp3")), nullptr);
    // The first entry is the good file's, as it was the first to play.
    EXPECT_FLOAT_EQ(output_->played().front().volume, 0.2f);
}

TEST_F(AudioTest, StoppedOrDestroyedPlayersReportNothing) {
    int reports = 0;
    auto stopped = AudioPlayer::create(sound("two.mp3"));
    stopped->didFinishPlaying = [&](AudioPlayer&, bool) { ++reports; };
    stopped->play();
    stopped->stop();
    auto dropped = AudioPlayer::create(sound("three.mp3"));
    dropped->didFinishPlaying = [&](AudioPlayer&, bool) { ++reports; };
    dropped->play();
    // Destroys the player while its sound is playing; its callback must not run afterwards.
    dropped.reset();
    RunLoop::main().advance(1);
    EXPECT_EQ(reports, 0);
    // Both sounds did start, so the missing reports come from stopping and dropping them.
    EXPECT_EQ(output_->playedNames(), (std::vector<std::string>{"two", "three"}));
}

TEST_F(AudioTest, SilencedSystemSoundsEndAtOnceAndPlayNothing) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent);
        output_->setSilentSwitch(silent);
        // The output is shared by both passes, so the list is emptied to count this pass alone.
        output_->clearPlayed();
        SystemSound sound(this->sound("detection.aiff"));
        double endedAt = -1;
        // The clock runs on from the first pass to the second, so the end is measured from here.
        const double start = RunLoop::main().now();
        sound.addCompletion([&] { endedAt = RunLoop::main().now(); });
        sound.play();
        RunLoop::main().advance(1);
        // A silenced sound still calls its completion, at time 0 instead of 0.4, so code waiting
        // for the end is not left hanging.
        EXPECT_DOUBLE_EQ(endedAt - start, silent ? 0 : 0.4);
        EXPECT_EQ(output_->played().size(), silent ? 0u : 1u);
    }
    // The silent switch leaves the file player alone: the player is not a system sound.
    auto player = AudioPlayer::create(sound("four.mp3"));
    player->play();
    // The switch is still on from the last pass, which recorded nothing, so "four" is the whole
    // list.
    EXPECT_EQ(output_->playedNames(), (std::vector<std::string>{"four"}));
}

TEST(AudioSessionTest, ButtonPressesAndSetLevelsReachListenersOnTheMainLoop) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    AudioSession& session = AudioSession::shared();
    session.reset(1.0f);
    std::vector<float> heard;
    int id = session.addVolumeListener([&](float v) { heard.push_back(v); });
    // The volume starts at 1.0, the top, so this press changes nothing.
    session.pressVolumeButton(+1);  // already at the top: no change, nothing heard
    session.pressVolumeButton(-1);
    EXPECT_TRUE(heard.empty()) << "changes arrive on the loop, not inside the press";
    RunLoop::main().advance(0);
    session.setMusicPlayerVolume(0.95f);
    // Setting the same level twice gives one notice: two values are heard in all, one from the
    // button and one from here.
    session.setMusicPlayerVolume(0.95f);
    RunLoop::main().advance(0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FLOAT_EQ(heard[0], 1.0f - AudioSession::kButtonStep);
    EXPECT_FLOAT_EQ(heard[1], 0.95f);
    session.removeVolumeListener(id);
    session.pressVolumeButton(-1);
    RunLoop::main().advance(0);
    EXPECT_EQ(heard.size(), 2u);
    // The press still lowers the volume after the listener is gone; only the notice stops.
    EXPECT_FLOAT_EQ(session.outputVolume(), 0.95f - AudioSession::kButtonStep);
    session.reset();
}

TEST(DeviceOrientationSourceTest, ReachesTheApplicationOnlyWhileNotificationsAreGenerated) {
    RunLoop::reset(RunLoop::ClockKind::Virtual);
    Application::reset();
    auto& source = DeviceOrientationSource::shared();
    source.reset();
    int notices = 0;
    // Only the address of this variable matters: it identifies the observer for removal.
    int owner = 0;
    NotificationCenter::defaultCenter().addObserver(&owner, kDeviceOrientationDidChangeNotification,
                                                    [&](const Notification&) { ++notices; });
    // Nobody has asked for notifications yet, so the reading is kept by the source and the
    // application stays at portrait.
    source.report(3);
    EXPECT_EQ(Application::shared().deviceOrientation(), DeviceOrientationPortrait);
    source.beginGeneratingNotifications();  // catches up with the reading
    EXPECT_EQ(Application::shared().deviceOrientation(), 3);
    source.report(5);
    source.endGeneratingNotifications();
    // Comes after generation has ended, so the application keeps 5.
    source.report(4);
    EXPECT_EQ(Application::shared().deviceOrientation(), 5);
    // One notice for catching up with 3 and one for 5; the readings before and after generation
    // give none.
    EXPECT_EQ(notices, 2);
    NotificationCenter::defaultCenter().removeObserver(&owner);
    source.reset();
}

namespace nembrix {
namespace {

// What the sound libraries under SDL would print while an output is opened: on a machine without
// a sound card they print a dozen lines the user can do nothing about.
TEST(SdlAudioOutputTest, OpeningSaysNothingOnStandardError) {
    TempDir dir;
    const std::string captured = dir.path("stderr.txt");
    // Text still buffered from earlier would otherwise be written into the captured file.
    std::fflush(stderr);
    // Keeps a second descriptor for the real stderr, from which it is restored at the end.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Both descriptors are checked before the redirection, so a failure here leaves stderr as it
    // was.
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    // Why opening failed goes to the log, here kept apart from stderr.
    auto log = std::make_shared<CapturingLogSink>();
    const auto previous = setLogSink(log);
    {
        SdlAudioOutput output;
        output.open();  // opened or not, whichever the machine allows
    }
    setLogSink(previous);
    // Must come before stderr is restored, or buffered output would go to the real one and escape
    // the check.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream stream(captured);
    const std::string said(std::istreambuf_iterator<char>(stream), {});
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace nembrix
