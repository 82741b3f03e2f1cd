/*
 * Writes the application's pictures and sound into numbered MP4 files, for recordings and for
 * broadcasts, and shows a preview screen for a recording. Both kinds go through StartMovie and
 * FinishMovie and share one encoder, so only one can run at a time. The host must be set first, as
 * it gives the folder, picture size and formats; AppendFrame and AppendSound then feed the encoder
 * until the movie is finished. Results reach callers through tasks queued on the main thread, not
 * from inside the call. Environment variables take the place of the user's choices in the
 * broadcast picker and the preview.
 */
#include "platform/services/ScreenRecorder.h"

#include <cstdlib>
#include <filesystem>

#include "base/FreeMemory.h"
#include "base/Logging.h"
#include "platform/media/MovieEncoder.h"
#include "platform/uikit/RunLoop.h"

namespace
{
RPScreenRecorder::Host g_Host;

// "fail" makes loading the picker report an error and "start" yields a broadcast controller. Any
// other value, like the default, gives a picker that ends without a controller.
std::string BroadcastChoice()
{
    const char* value = std::getenv("MOVRA_BROADCAST");
    return value != nullptr && *value ? value : "cancel";
}

// "done" closes the preview as soon as it appears; any other value leaves it open.
std::string PreviewChoice()
{
    const char* value = std::getenv("MOVRA_REPLAY_PREVIEW");
    return value != nullptr && *value ? value : "keep";
}
} // namespace

RPScreenRecorder& RPScreenRecorder::sharedRecorder()
{
    // Never deleted, so queued tasks that hold its `this` still find it alive.
    static RPScreenRecorder* s_recorder = new RPScreenRecorder();
    return *s_recorder;
}

void RPScreenRecorder::SetHost(const Host& host) { g_Host = host; }
const RPScreenRecorder::Host& RPScreenRecorder::GetHost() { return g_Host; }

// Returns an empty string on success and the reason otherwise. The callers set their running flags
// from that emptiness.
std::string RPScreenRecorder::StartMovie(const std::string& folder)
{
    namespace fs = std::filesystem;
    if (g_Host.documents.empty() || g_Host.width <= 0 || g_Host.height <= 0)
        return "no screen to record";
    std::error_code code;
    const fs::path directory = fs::path(g_Host.documents) / folder;
    fs::create_directories(directory, code);
    // Takes the lowest free number, so an existing movie is not overwritten: with 1.mp4 and 3.mp4
    // in the folder the new one is 2.mp4.
    int number = 1;
    while (fs::exists(directory / (std::to_string(number) + ".mp4"), code))
        ++number;
    m_Path = (directory / (std::to_string(number) + ".mp4")).string();
    std::string error;
    int rate = 0, channels = 0;
    // Asked at each start, since the format may have changed. The answer is stored in the host
    // because AppendSound compares incoming sound with it; without an answer the earlier values
    // stay.
    if (g_Host.soundFormat && g_Host.soundFormat(rate, channels))
    {
        g_Host.soundRate = rate;
        g_Host.soundChannels = channels;
    }
    m_Encoder = media::MovieEncoder::Create(m_Path, g_Host.width, g_Host.height, g_Host.framesPerSecond,
                                            g_Host.soundRate, g_Host.soundChannels, error);
    if (!m_Encoder)
        return error;
    // A negative value means that no picture has arrived yet. AppendFrame, AppendSound and the
    // length worked out in FinishMovie rely on it.
    m_FirstFrame = -1.0;
    m_LastFrame = 0.0;
    // Sent only once an encoder exists, so each true is matched by the false that FinishMovie
    // sends.
    if (g_Host.tapsChanged)
        g_Host.tapsChanged(true);
    return "";
}

std::string RPScreenRecorder::FinishMovie()
{
    // With no movie open this reports success and leaves the last path and length as they were.
    if (!m_Encoder)
        return "";
    if (g_Host.tapsChanged)
        g_Host.tapsChanged(false);
    const bool ok = m_Encoder->Finish();
    // The error and the picture count must be read before the encoder is released below.
    const std::string error = m_Encoder->Failed();
    const int pictures = m_Encoder->Pictures();
    m_Encoder.reset();
    // The encoder's pictures and buffers, some tens of megabytes, are back on the heap's lists.
    ReturnFreeMemoryToSystem();
    m_LastPath = m_Path;
    // The last picture also lasts one frame. With the first at 10.0, the last at 12.0 and 30
    // frames a second, the length is 2.0 + 1/30, about 2.033 seconds. It is 0 when no picture was
    // written.
    m_LastSeconds = pictures > 0 && m_FirstFrame >= 0.0 ? m_LastFrame - m_FirstFrame + 1.0 / g_Host.framesPerSecond : 0.0;
    return ok ? "" : error;
}

void RPScreenRecorder::AppendFrame(const uint8_t* rgbaBottomFirst, int width, int height, double seconds)
{
    if (!m_Encoder || width <= 0 || height <= 0)
        return;
    if (m_FirstFrame < 0.0)
        m_FirstFrame = seconds;
    m_LastFrame = seconds;
    // The movie's time starts at its first picture: frames at 5.0 and 5.5 seconds are written at 0
    // and 0.5.
    if (!m_Encoder->AddPicture(rgbaBottomFirst, width, height, seconds - m_FirstFrame, true))
    {
        // A failed encoder ends the recording; the file holds what came before.
        const std::string error = m_Encoder->Failed();
        // A recording has a delegate to tell and a preview to offer. A broadcast is only closed
        // and logged.
        if (m_Recording)
        {
            StopBySystem(error);
            return;
        }
        FinishMovie();
        m_Broadcasting = false;
        ErrorString("replay: the recording ended: " + error);
    }
}

void RPScreenRecorder::StopBySystem(const std::string& error)
{
    if (!m_Recording)
        return;
    FinishMovie();
    m_Recording = false;
    ErrorString("replay: the recording ended: " + error);
    std::shared_ptr<RPPreviewViewController> preview;
    std::error_code code;
    // The encoder may have failed without leaving a file; the delegate then gets a null preview
    // along with the error.
    if (!m_LastPath.empty() && std::filesystem::exists(m_LastPath, code))
        preview = std::make_shared<RPPreviewViewController>(m_LastPath);
    m_Preview = preview;
    DispatchMainAsync([this, error, preview] {
        // Read when the task runs, so a delegate removed in the meantime is not called.
        if (m_Delegate != nullptr)
            m_Delegate->screenRecorderDidStopRecording(error, preview);
    });
}

RPPreviewViewController::RPPreviewViewController(std::string path)
    : m_Path(std::move(path)), m_View(std::make_unique<UIView>()), m_Title(std::make_unique<UILabel>()),
      m_Done(std::make_unique<UIButton>())
{
    m_View->setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 0.85f});
    m_Title->setText(std::filesystem::path(m_Path).filename().string());
    m_Done->setTitle("Done");
    m_Done->setTitleColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    // The action holds a bare `this`. The button belongs to the controller, so the two go away
    // together.
    m_Done->setAction([this](UIButton&) {
        if (previewControllerDelegate != nullptr)
            previewControllerDelegate->previewControllerDidFinish(*this);
    });
    m_View->addSubview(m_Title.get());
    m_View->addSubview(m_Done.get());
    setView(m_View.get());
}

void RPPreviewViewController::viewDidAppear(bool /*animated*/)
{
    // Laid out here, from the bounds the view has once it is on screen. At a width of 480 the
    // title spans 16 to 384 and the button 392 to 464.
    const CGRect bounds = m_View->bounds();
    m_Title->setFrame(CGRectMake(16.0, 8.0, bounds.size.width - 112.0, 32.0));
    m_Done->setFrame(CGRectMake(bounds.size.width - 88.0, 8.0, 72.0, 32.0));
    LogString("replay: preview of " + m_Path + " shown");
    if (PreviewChoice() == "done")
        m_Done->sendAction();
}

void RPPreviewViewController::dismiss()
{
    const bool shown = isPresented();
    dismissViewControllerAnimated(true);
    // Compared with the state before the call, so the log names a closing only when the preview
    // was up and is now gone.
    if (shown && !isPresented())
        LogString("replay: preview of " + m_Path + " closed");
}

void RPScreenRecorder::AppendSound(const float* samples, size_t frames, int rate, int channels)
{
    // Sound before the first picture is dropped, because the movie's time has not begun. Sound in
    // another format is dropped too, as the encoder was created for one rate and channel count.
    if (!m_Encoder || m_FirstFrame < 0.0 || rate != g_Host.soundRate || channels != g_Host.soundChannels)
        return;
    m_Encoder->AddSound(samples, frames);
}

void RPScreenRecorder::startRecordingWithMicrophoneEnabled(bool microphone, Completion completion)
{
    std::string error;
    // A refused start changes nothing in the running movie; only the completion learns of it.
    if (m_Recording || m_Broadcasting)
        error = "a recording is running";
    else
    {
        m_MicrophoneEnabled = microphone;
        error = StartMovie("Recordings");
        m_Recording = error.empty();
    }
    DispatchMainAsync([completion, error] {
        if (completion)
            completion(error);
    });
}

void RPScreenRecorder::stopRecordingWithHandler(
    std::function<void(std::shared_ptr<RPPreviewViewController>, const std::string&)> done)
{
    std::string error = m_Recording ? FinishMovie() : "no recording runs";
    std::shared_ptr<RPPreviewViewController> preview;
    // m_Recording still holds its old value here and is cleared only afterwards. The preview
    // depends on that flag and not on the error, so `done` can receive both a preview and an error
    // text.
    if (m_Recording)
        preview = std::make_shared<RPPreviewViewController>(m_LastPath);
    m_Recording = false;
    m_Preview = preview;
    DispatchMainAsync([done, preview, error] {
        if (done)
            done(preview, error);
    });
}

void RPScreenRecorder::discardRecordingWithHandler(std::function<void()> done)
{
    // Deletes the movie of the last preview, not one still being written. `done` is called even
    // when there is nothing to discard.
    if (m_Preview)
    {
        std::error_code code;
        std::filesystem::remove(m_Preview->moviePath(), code);
        m_Preview.reset();
    }
    DispatchMainAsync([done] {
        if (done)
            done();
    });
}

std::string RPScreenRecorder::StartBroadcastMovie()
{
    // Checked before StartMovie, which would otherwise replace the encoder of the movie in
    // progress.
    if (m_Recording || m_Broadcasting)
        return "the recorder is busy";
    const std::string error = StartMovie("Broadcasts");
    m_Broadcasting = error.empty();
    return error;
}

void RPScreenRecorder::FinishBroadcastMovie()
{
    if (!m_Broadcasting)
        return;
    // No preview is made, so m_Preview still refers to the last recording.
    FinishMovie();
    m_Broadcasting = false;
}

void RPBroadcastController::startBroadcastWithHandler(std::function<void(const std::string& error)> done)
{
    const std::string error = RPScreenRecorder::sharedRecorder().StartBroadcastMovie();
    m_Broadcasting = error.empty();
    DispatchMainAsync([done, error] {
        if (done)
            done(error);
    });
}

void RPBroadcastController::finishBroadcastWithHandler(std::function<void(const std::string& error)> done)
{
    // Chosen before the flag is cleared below, since it tells a real finish from a call with
    // nothing running.
    const std::string error = m_Broadcasting ? "" : "no broadcast runs";
    RPScreenRecorder::sharedRecorder().FinishBroadcastMovie();
    m_Broadcasting = false;
    m_Paused = false;
    DispatchMainAsync([done, error] {
        if (done)
            done(error);
    });
}

void RPBroadcastActivityViewController::loadBroadcastActivityViewControllerWithHandler(
    std::function<void(std::shared_ptr<RPBroadcastActivityViewController>, const std::string& error)> done)
{
    const std::string choice = BroadcastChoice();
    std::shared_ptr<RPBroadcastActivityViewController> picker;
    std::string error;
    if (choice == "fail")
        error = "no broadcast service is installed";
    else
        picker = std::make_shared<RPBroadcastActivityViewController>();
    DispatchMainAsync([done, picker, error] {
        if (done)
            done(picker, error);
    });
}

void RPBroadcastActivityViewController::present(
    std::function<void(std::shared_ptr<RPBroadcastController>, const std::string& error)> finished)
{
    std::shared_ptr<RPBroadcastController> controller;
    // The choice is read again here, apart from the one made at loading. Without "start" the
    // handler gets a null controller and an empty error, which is how a cancelled picker is told
    // from a failure.
    if (BroadcastChoice() == "start")
        controller = std::make_shared<RPBroadcastController>();
    DispatchMainAsync([finished, controller] {
        if (finished)
            finished(controller, "");
    });
}
