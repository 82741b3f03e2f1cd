// The Lua module "ReplayKit": system version gates, the broadcast's states and events on the
// main queue (cancelled, started, stopped), and a recording of fed frames read back from its
// movie.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "QuarnEngine/SDK/ReplayKit/ReplayKitLua.h"
#include "base/AddressSanitizer.h"
#include "platform/media/MovieDecoder.h"
#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIViewController.h"

namespace fs = std::filesystem;

namespace
{
// Runs the main queue until it is empty, including blocks that other blocks add meanwhile, so a
// test sees the final result of a call rather than its first step.
void Pump()
{
    while (RunLoop::Main().HasPendingBlocks())
        RunLoop::Main().RunOnce();
}

// Each test gets a new Lua state with the module loaded and handlers that write what they receive
// into the global table events. The recorder, the proxy and the broadcast object are process-wide
// singletons, so what a test leaves in them has to be undone in TearDown.
class ReplayKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of this process: CTest runs the cases side by side.
        m_Documents = fs::path(testing::TempDir()) / ("replaykit-documents-" + std::to_string(getpid()));
        // A new movie takes the next free number in its folder, so leftovers of an earlier run
        // would shift the 1.mp4 the tests look for.
        fs::remove_all(m_Documents);
        RPScreenRecorder::Host host;
        host.width = 64;
        host.height = 32;
        host.framesPerSecond = 30;
        host.documents = m_Documents.string();
        RPScreenRecorder::SetHost(host);
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_ReplayKit_module);
        lua_call(L, 0, 0);
        luahost_SetMainState(L);
        // The table is kept in the global handlers, which lets a test drop that reference and see
        // whether the module lets go of its own.
        ASSERT_EQ(Run(R"(
            events = {}
            handlers = {
              onAwake = function() events[#events + 1] = "awake" end,
              onStart = function(ok) events[#events + 1] = "start " .. tostring(ok) end,
              onStop = function() events[#events + 1] = "stop" end,
            }
            ReplayKit.initBroadcast(handlers))"),
                  "");
    }
    void TearDown() override
    {
        // Blocks still queued may report into the Lua state, so they run first. Then the delegate
        // and the main state are taken away, and the state is closed once those links to it are
        // gone.
        Pump();
        ReplaykitLiveCub::instance().setDelegate(nullptr);
        ReplayKitProxy::sharedInstance().previewViewController.reset();
        luahost_SetMainState(nullptr);
        if (L != nullptr)
            lua_close(L);
        unsetenv("MOVRA_BROADCAST");
        unsetenv("MOVRA_REPLAY_PREVIEW");
        fs::remove_all(m_Documents);
    }
    std::string Run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return "";
        // The text belongs to the Lua stack; it is copied before the pop, after which Lua may free
        // it.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
    // Empties the table as it reads it, so a call returns what happened since the one before; an
    // empty string means nothing did.
    std::string Events()
    {
        Run("joined = table.concat(events, '; ') events = {}");
        lua_getglobal(L, "joined");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    bool Boolean(const std::string& expression)
    {
        Run("value = " + expression);
        lua_getglobal(L, "value");
        const bool value = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
    fs::path m_Documents;
};
} // namespace

TEST(SystemVersionNotBelow, ComparesNumberByNumber)
{
    EXPECT_TRUE(SystemVersionNotBelow("9.0", "9.0"));
    EXPECT_FALSE(SystemVersionNotBelow("8.4", "9.0"));
    // Compared as text, 9.3 would rank above 10.0 because 9 sorts after 1; the parts are compared
    // as numbers. A bare 12 has no second part and still ranks above 9.0.
    EXPECT_FALSE(SystemVersionNotBelow("9.3", "10.0"));
    EXPECT_TRUE(SystemVersionNotBelow("10.0", "10.0"));
    EXPECT_TRUE(SystemVersionNotBelow("10.0.1", "10.0"));
    EXPECT_TRUE(SystemVersionNotBelow("12", "9.0"));
}

// The scripts' support checks answer from the device record's version: recording from 9.0,
// broadcasting from 10.0; the shell's default version supports both.
TEST_F(ReplayKitTest, SupportFollowsTheRecordsSystemVersion)
{
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    // Kept in a variable because the table below stores a c_str() pointer, which is valid only as
    // long as the string lives.
    const std::string shellDefault = DeviceRecord().systemVersion;
    const struct
    {
        const char* version;
        bool replay, live;
    } kCases[] = {{shellDefault.c_str(), true, true},
                  {"8.4", false, false},
                  {"9.0", true, false},
                  {"9.3.5", true, false},
                  {"10.0", true, true},
                  {"17.2", true, true}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.version);
        DeviceRecord record = saved;
        record.systemVersion = c.version;
        device.SetRecord(record);
        EXPECT_EQ(Boolean("ReplayKit.isSupportReplay()"), c.replay);
        EXPECT_EQ(Boolean("ReplayKit.isSupportReplayLive()"), c.live);
    }
    // The device object is shared by the process; the saved record goes back so that later tests
    // see the version they would have started with.
    device.SetRecord(saved);
}

TEST_F(ReplayKitTest, ACancelledPickerStartsNothingAndStoppingIdleStillRaisesOnStop)
{
    setenv("MOVRA_BROADCAST", "cancel", 1);
    // Two requests are made before the queue runs, yet one "start false" comes back: the second is
    // dropped while the first is still pending. A cancelled picker also raises no onAwake.
    ASSERT_EQ(Run("ReplayKit.beginBroadcast(true, true) ReplayKit.beginBroadcast(true, true)"), "");
    // Events come on the main queue, after the call.
    EXPECT_EQ(Events(), "");
    Pump();
    EXPECT_EQ(Events(), "start false");
    EXPECT_FALSE(Boolean("ReplayKit.isBroadcasting()"));
    ASSERT_EQ(Run("ReplayKit.setupCamera(true)"), "");
    EXPECT_FALSE(Boolean("ReplayKit.isCameraOpen()"));
    // Stopping raises onStop although no broadcast ran, while pausing in that state raises
    // nothing, so a single stop is expected.
    ASSERT_EQ(Run("ReplayKit.stopBroadcast() ReplayKit.pauseBroadcast()"), "");
    Pump();
    EXPECT_EQ(Events(), "stop");
}

TEST_F(ReplayKitTest, APickedServiceBroadcastsUntilStopped)
{
    setenv("MOVRA_BROADCAST", "start", 1);
    ASSERT_EQ(Run("ReplayKit.beginBroadcast(true, false)"), "");
    Pump();
    EXPECT_EQ(Events(), "awake; start true");
    EXPECT_TRUE(Boolean("ReplayKit.isBroadcasting()"));
    EXPECT_TRUE(Boolean("ReplayKit.isMicOpen()"));
    // No camera preview here: the camera stays closed.
    ASSERT_EQ(Run("ReplayKit.setupCamera(true)"), "");
    EXPECT_FALSE(Boolean("ReplayKit.isCameraOpen()"));
    ASSERT_EQ(Run("ReplayKit.pauseBroadcast()"), "");
    EXPECT_TRUE(Boolean("ReplayKit.isPaused()"));
    ASSERT_EQ(Run("ReplayKit.resumeBroadcast() ReplayKit.stopBroadcast()"), "");
    Pump();
    // Pausing and resuming change the state without an event. The earlier events were already
    // read, so stop is all that is left.
    EXPECT_EQ(Events(), "stop");
    EXPECT_FALSE(Boolean("ReplayKit.isBroadcasting()"));
    EXPECT_TRUE(fs::exists(m_Documents / "Broadcasts" / "1.mp4"));
}

// If the delegate kept the coroutine's own Lua state, the deliveries below would go into a thread
// that has been collected. It has to report through the main state registered in SetUp.
TEST_F(ReplayKitTest, ADelegateMadeInACoroutineReportsOnTheMainState)
{
    // The handlers note whether they ran on the main state (no running coroutine there); the
    // coroutine that made the delegate is collected before anything is delivered.
    ASSERT_EQ(Run(R"(
        local function where() return coroutine.running() == nil and "main" or "coroutine" end
        local co = coroutine.create(function()
          ReplayKit.initBroadcast({
            onStart = function(ok) events[#events + 1] = "start " .. tostring(ok) .. " " .. where() end,
            onStop = function() events[#events + 1] = "stop " .. where() end,
          })
        end)
        assert(coroutine.resume(co))
        co = nil
        collectgarbage() collectgarbage())"),
              "");
    setenv("MOVRA_BROADCAST", "cancel", 1);
    ASSERT_EQ(Run("ReplayKit.beginBroadcast(false, false)"), "");
    Pump();
    ASSERT_EQ(Run("ReplayKit.stopBroadcast()"), "");
    Pump();
    EXPECT_EQ(Events(), "start false main; stop main");
}

TEST_F(ReplayKitTest, AStoppedRecordingIsPresentedOnTheKeyWindowsRootControllerUntilDone)
{
    UIWindow window(CGRectMake(0, 0, 320, 200));
    window.makeKeyAndVisible();
    UIViewController root;
    window.setRootViewController(&root);
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    EXPECT_EQ(recorder.delegate(), &ReplayKitProxy::sharedInstance());
    // A plain grey picture of the host's size, four bytes a pixel; one frame is enough to make a
    // movie.
    std::vector<uint8_t> frame(64 * 32 * 4, 128);
    recorder.AppendFrame(frame.data(), 64, 32, 0.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    // This copy keeps the controller alive past the discard below, where it is the proxy's own
    // pointer that is expected to be empty.
    std::shared_ptr<RPPreviewViewController> preview = ReplayKitProxy::sharedInstance().previewViewController;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->previewControllerDelegate, &ReplayKitProxy::sharedInstance());
    ASSERT_TRUE(preview->isPresented());
    EXPECT_EQ(root.presentedViewController(), preview.get());
    EXPECT_EQ(preview->view()->superview(), &window);
    EXPECT_EQ(preview->view()->frame().size.width, 320.0);
    EXPECT_EQ(preview->view()->frame().size.height, 200.0);
    // The button was laid out for the window: at x = 232 it begins 88 points from the right edge
    // at 320.
    EXPECT_EQ(preview->doneButton().frame().origin.x, 232.0);
    // Done reaches the proxy, which dismisses the preview; the controller stays stored.
    preview->doneButton().sendAction();
    EXPECT_FALSE(preview->isPresented());
    EXPECT_EQ(root.presentedViewController(), nullptr);
    EXPECT_EQ(ReplayKitProxy::sharedInstance().previewViewController, preview);
    // Shown again on request, until discarded.
    ASSERT_EQ(Run("ReplayKit.displayRecordingContent()"), "");
    EXPECT_TRUE(preview->isPresented());
    preview->doneButton().sendAction();
    ASSERT_EQ(Run("ReplayKit.discardRecording()"), "");
    Pump();
    EXPECT_FALSE(ReplayKitProxy::sharedInstance().previewViewController);
    // Nothing to show: nothing happens.
    ASSERT_EQ(Run("ReplayKit.displayRecordingContent()"), "");
    EXPECT_EQ(root.presentedViewController(), nullptr);
}

TEST_F(ReplayKitTest, ThePreviewIsShownOnlyWhereAControllerCanPresentIt)
{
    struct Case
    {
        const char* name;
        bool rootController;
        const char* choice; // MOVRA_REPLAY_PREVIEW, null: unset
        bool shownAfter;
    };
    const Case cases[] = {
        {"a root controller keeps it shown", true, nullptr, true},
        {"without a root controller nothing shows it", false, nullptr, false},
        {"\"done\" closes it as soon as it appeared", true, "done", false},
    };
    for (const Case& c : cases)
    {
        UIWindow window(CGRectMake(0, 0, 320, 200));
        window.makeKeyAndVisible();
        UIViewController root;
        if (c.rootController)
            window.setRootViewController(&root);
        if (c.choice != nullptr)
            setenv("MOVRA_REPLAY_PREVIEW", c.choice, 1);
        auto preview = std::make_shared<RPPreviewViewController>("movie.mp4");
        preview->previewControllerDelegate = &ReplayKitProxy::sharedInstance();
        ReplayKitProxy::sharedInstance().previewViewController = preview;
        ReplayKitProxy::sharedInstance().displayRecordingContent();
        // A preview that was never presented is not laid out, so its button stays at 0. The "done"
        // case still gives 232, because the preview had appeared before it closed.
        EXPECT_EQ(preview->isPresented(), c.shownAfter) << c.name;
        // Laid out when it appeared, through the presenter.
        EXPECT_EQ(preview->doneButton().frame().origin.x, c.rootController ? 232.0 : 0.0) << c.name;
        EXPECT_EQ(root.presentedViewController(), c.shownAfter ? preview.get() : nullptr) << c.name;
        unsetenv("MOVRA_REPLAY_PREVIEW");
        // The window and the root controller live for one round of the loop, so the preview is
        // dismissed and the proxy's pointer cleared before the round ends.
        preview->dismiss();
        ReplayKitProxy::sharedInstance().previewViewController.reset();
    }
}

TEST_F(ReplayKitTest, ARecordingTheSystemEndsReachesTheProxyWithoutBeingShown)
{
    UIWindow window(CGRectMake(0, 0, 320, 200));
    window.makeKeyAndVisible();
    UIViewController root;
    window.setRootViewController(&root);
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    std::vector<uint8_t> frame(64 * 32 * 4, 128);
    recorder.AppendFrame(frame.data(), 64, 32, 0.0);
    // Recording ends within this call, before the queue runs; the preview reaches the proxy with
    // the next Pump. Unlike after ReplayKit.stopRecording, it is stored without being presented,
    // so the window stays empty.
    recorder.StopBySystem("the movie can no longer be written");
    EXPECT_FALSE(recorder.isRecording());
    Pump();
    std::shared_ptr<RPPreviewViewController> preview = ReplayKitProxy::sharedInstance().previewViewController;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->moviePath(), (m_Documents / "Recordings" / "1.mp4").string());
    EXPECT_FALSE(preview->isPresented());
    EXPECT_TRUE(window.subviews().empty());
    // Shown on request, and dismissed through the proxy as its delegate.
    ASSERT_EQ(Run("ReplayKit.displayRecordingContent()"), "");
    EXPECT_TRUE(preview->isPresented());
    preview->doneButton().sendAction();
    EXPECT_FALSE(preview->isPresented());
    ASSERT_EQ(Run("ReplayKit.discardRecording()"), "");
    Pump();
}

TEST_F(ReplayKitTest, ANewInitBroadcastFreesTheOldHandlerTable)
{
    // watch holds its values weakly, so it does not keep the table alive. Once the global is
    // cleared, the reference made by the first initBroadcast is what remains, and the second call
    // has to release it before the collector can take the table.
    ASSERT_EQ(Run(R"(
        watch = setmetatable({}, {__mode = "v"})
        watch[1] = handlers
        handlers = nil
        ReplayKit.initBroadcast({})
        collectgarbage() collectgarbage())"),
              "");
    EXPECT_TRUE(Boolean("watch[1] == nil"));
}

TEST_F(ReplayKitTest, RecordsFedFramesPreviewsAndDiscards)
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    ASSERT_TRUE(recorder.isRecording());
    // Discarding during a recording does nothing.
    ASSERT_EQ(Run("ReplayKit.discardRecording()"), "");
    EXPECT_TRUE(recorder.isRecording());
    // Sixty frames of 64 x 32, rows bottom first: the left half red, the right half blue.
    std::vector<uint8_t> frame(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            // One pixel is four bytes, red first. The decoder's pictures further down have blue
            // first, so the indexes for red and blue swap there.
            uint8_t* p = &frame[(static_cast<size_t>(y) * 64 + x) * 4];
            p[0] = x < 32 ? 220 : 20;
            p[1] = 20;
            p[2] = x < 32 ? 20 : 220;
            p[3] = 255;
        }
    for (int i = 0; i < 60; ++i)
        recorder.AppendFrame(frame.data(), 64, 32, i / 30.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    EXPECT_FALSE(recorder.isRecording());
    const fs::path movie = m_Documents / "Recordings" / "1.mp4";
    ASSERT_TRUE(fs::exists(movie));
    ASSERT_TRUE(ReplayKitProxy::sharedInstance().previewViewController);
    EXPECT_EQ(ReplayKitProxy::sharedInstance().previewViewController->moviePath(), movie.string());
    // The last frame is stamped 59 / 30 and lasts another 1 / 30, so sixty frames make 60 / 30 = 2
    // seconds.
    EXPECT_NEAR(recorder.LastMovieSeconds(), 2.0, 1e-6);

    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(movie.string(), error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->Width(), 64);
    EXPECT_NEAR(decoder->Duration(), 2.0, 0.1);
    std::vector<uint8_t> picture;
    double time = 0.0;
    int pictures = 0;
    while (decoder->ReadVideoFrame(picture, time))
        ++pictures;
    EXPECT_EQ(pictures, 60);
    // The last picture: red on the left, blue on the right (BGRA).
    const uint8_t* left = &picture[(16 * 64 + 8) * 4];
    // Row 16, columns 8 and 56, lies well inside the two halves, away from the edge at 32 where
    // colours may blend. Video coding is lossy, so the limits of 180 and 60 leave room around 220
    // and 20.
    const uint8_t* right = &picture[(16 * 64 + 56) * 4];
    EXPECT_GT(left[2], 180);
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 180);
    EXPECT_LT(right[2], 60);

    ASSERT_EQ(Run("ReplayKit.discardRecording()"), "");
    Pump();
    EXPECT_FALSE(ReplayKitProxy::sharedInstance().previewViewController);
    EXPECT_FALSE(fs::exists(movie));
    // The next recording takes the next free number again.
    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    recorder.AppendFrame(frame.data(), 64, 32, 0.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    EXPECT_TRUE(fs::exists(movie));
}

TEST_F(ReplayKitTest, FramesReadBackBottomFirstAreRecordedUpright)
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    // 64 x 33, rows bottom first (the odd row, the bottom one, is left out): the lower half
    // bright, the upper half dark.
    std::vector<uint8_t> frame(64 * 33 * 4, 255);
    // Rows 16 to 32 are dark, rows 0 to 15 bright. Without row 0 the picture consists of rows 1 to
    // 32, and turned over, its row y comes from frame row 32 - y: row 4 from 28, dark, and row 28
    // from 4, bright. Recorded upside down, the two would change places.
    for (int y = 16; y < 33; ++y)
        std::fill(frame.begin() + y * 64 * 4, frame.begin() + (y + 1) * 64 * 4, uint8_t{10});
    for (int i = 0; i < 3; ++i)
        recorder.AppendFrame(frame.data(), 64, 33, i / 30.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder =
        media::MovieDecoder::Open((m_Documents / "Recordings" / "1.mp4").string(), error);
    ASSERT_TRUE(decoder) << error;
    std::vector<uint8_t> picture;
    double time = 0.0;
    ASSERT_TRUE(decoder->ReadVideoFrame(picture, time));
    // Guards the indexing below: a picture that is too small ends the test here instead of being
    // read past its end.
    ASSERT_GE(picture.size(), size_t{64} * 32 * 4);
    EXPECT_LT(picture[(4 * 64 + 32) * 4 + 1], 60);  // near the top
    EXPECT_GT(picture[(28 * 64 + 32) * 4 + 1], 200); // near the bottom
}

#if MOVRA_ADDRESS_SANITIZER
// Part of the sanitizer's runtime, declared by hand and present only in a program built with it,
// hence the condition around it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace
{
// The heap's bytes in use: what a finished recording still holds, whether or not the allocator
// has given freed pages back (the sanitizers' allocator keeps freed blocks in quarantine).
size_t HeapBytesInUse()
{
#if MOVRA_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    // glibc counts blocks taken from its arenas in uordblks and blocks mapped on their own in
    // hblkhd. Large buffers such as pictures usually fall in the second, so leaving it out would
    // hide them.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
} // namespace

TEST_F(ReplayKitTest, AFinishedRecordingKeepsNoPicturesAllocated)
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    // Makes one recording of square frames and frees its own frame buffer on return, so the buffer
    // is not part of the later count. number is the movie the recording should become: the first
    // movie is not discarded, so the second is 2.mp4. An ASSERT that fails here leaves the lambda,
    // not the test.
    const auto record = [&](int side, int number) {
        RPScreenRecorder::Host host;
        host.width = side;
        host.height = side;
        host.framesPerSecond = 30;
        host.documents = m_Documents.string();
        RPScreenRecorder::SetHost(host);
        const std::vector<uint8_t> frame(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 128);
        ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
        Pump();
        ASSERT_TRUE(recorder.isRecording());
        for (int i = 0; i < 3; ++i)
            recorder.AppendFrame(frame.data(), side, side, i / 30.0);
        ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
        Pump();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_TRUE(fs::exists(m_Documents / "Recordings" / (std::to_string(number) + ".mp4")));
    };
    // A small recording first: the media libraries, their code and tables stay for the process.
    record(64, 1);
    const size_t before = HeapBytesInUse();
    // One picture of this screen is 16 MB; the encoder's own pictures come to more.
    record(2048, 2);
    const size_t after = HeapBytesInUse();
    // One picture is 2048 * 2048 * 4 = 16777216 bytes. The allowance of 8 MiB is half of that:
    // small leftovers fit, a single retained picture does not.
    EXPECT_LT(after, before + size_t{8} * 1024 * 1024) << "in use before " << before << " after " << after;
}

// The shell reads frames back only between the host's taps-on and taps-off: without a start
// nothing is tapped and a frame handed over anyway makes no movie; a start taps every frame
// until the stop.
TEST_F(ReplayKitTest, FramesReachTheEncoderOnlyWhileARecordingRuns)
{
    RPScreenRecorder& recorder = RPScreenRecorder::sharedRecorder();
    std::vector<bool> taps;
    RPScreenRecorder::Host host = RPScreenRecorder::GetHost();
    host.tapsChanged = [&](bool recording) { taps.push_back(recording); };
    RPScreenRecorder::SetHost(host);
    const std::vector<uint8_t> frame(64 * 32 * 4, 200);
    const fs::path movie = m_Documents / "Recordings" / "1.mp4";

    EXPECT_FALSE(recorder.WantsFrames());
    // A second's worth of frames without a start: not even the Recordings folder may appear, and
    // the stop that follows must not report taps that were never turned on.
    for (int i = 0; i < 30; ++i)
        recorder.AppendFrame(frame.data(), 64, 32, i / 30.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    EXPECT_TRUE(taps.empty());
    EXPECT_FALSE(fs::exists(m_Documents / "Recordings"));

    ASSERT_EQ(Run("ReplayKit.startRecording()"), "");
    Pump();
    EXPECT_EQ(taps, std::vector<bool>{true});
    EXPECT_TRUE(recorder.WantsFrames());
    for (int i = 0; i < 15; ++i)
        recorder.AppendFrame(frame.data(), 64, 32, i / 30.0);
    ASSERT_EQ(Run("ReplayKit.stopRecording()"), "");
    Pump();
    // The extra parentheses keep the comma in the braces from being taken as a separator between
    // macro arguments. One true and one false mean that the start and the stop each reported once.
    EXPECT_EQ(taps, (std::vector<bool>{true, false}));
    EXPECT_FALSE(recorder.WantsFrames());
    EXPECT_NEAR(recorder.LastMovieSeconds(), 0.5, 1e-6);
    ASSERT_TRUE(fs::exists(movie));

    // Frames after the stop go nowhere: the movie keeps its fifteen pictures.
    for (int i = 15; i < 30; ++i)
        recorder.AppendFrame(frame.data(), 64, 32, i / 30.0);
    // The file is opened after the late frames were handed over, so a count of fifteen shows that
    // they did not change it.
    std::string error;
    std::unique_ptr<media::MovieDecoder> decoder = media::MovieDecoder::Open(movie.string(), error);
    ASSERT_TRUE(decoder) << error;
    std::vector<uint8_t> picture;
    double time = 0.0;
    int pictures = 0;
    while (decoder->ReadVideoFrame(picture, time))
        ++pictures;
    EXPECT_EQ(pictures, 15);
}
