#pragma once
// The system's screen recorder and broadcast services, stood in for. A recording encodes the
// frames the shell reads back and the sound the audio kit mixes into Documents/Recordings/N.mp4
// (N counting from 1); its preview controller names that file. There is no broadcast service:
// the picker answers as MOVRA_BROADCAST says ("start": a service is picked, "cancel": the
// player cancels, "fail": the picker does not load; default "cancel"), and a broadcast writes
// its movie under Documents/Broadcasts/. Completion handlers run on the main queue.
#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace media
{
class MovieEncoder;
}

class RPPreviewViewController;

class RPPreviewViewControllerDelegate
{
public:
    virtual ~RPPreviewViewControllerDelegate() = default;
    // The player is done with the preview (its Done button).
    virtual void previewControllerDidFinish(RPPreviewViewController& controller) = 0;
};

// The recording's preview: the movie to show and share. Presented by a view controller, its
// view covers that controller's window, with a Done button that tells the delegate. Nobody
// is at the glass of a headless run: with MOVRA_REPLAY_PREVIEW "done" the player taps Done as
// soon as the preview has appeared; otherwise ("keep", the default) it stays until tapped.
class RPPreviewViewController : public UIViewController
{
public:
    explicit RPPreviewViewController(std::string path);
    const std::string& moviePath() const { return m_Path; }
    int modalPresentationStyle = -1;
    RPPreviewViewControllerDelegate* previewControllerDelegate = nullptr;

    // Dismissed by its presenter, animated.
    void dismiss();
    bool isPresented() const { return m_View->superview() != nullptr; }
    UIButton& doneButton() { return *m_Done; }

protected:
    void viewDidAppear(bool animated) override;

private:
    std::string m_Path;
    std::unique_ptr<UIView> m_View;
    std::unique_ptr<UILabel> m_Title;
    std::unique_ptr<UIButton> m_Done;
};

class RPScreenRecorderDelegate
{
public:
    virtual ~RPScreenRecorderDelegate() = default;
    // A recording the system ended; the preview holds what was recorded (null when nothing).
    virtual void screenRecorderDidStopRecording(const std::string& error,
                                                std::shared_ptr<RPPreviewViewController> preview) = 0;
};

class RPScreenRecorder
{
public:
    static RPScreenRecorder& sharedRecorder();

    bool isAvailable() const { return true; }
    bool isRecording() const { return m_Recording; }
    bool isMicrophoneEnabled() const { return m_MicrophoneEnabled; }
    void setMicrophoneEnabled(bool on) { m_MicrophoneEnabled = on; }
    bool isCameraEnabled() const { return m_CameraEnabled; }
    void setCameraEnabled(bool on) { m_CameraEnabled = on; }
    // No camera preview on this platform: the broadcast shows none.
    void* cameraPreviewView() const { return nullptr; }

    using Completion = std::function<void(const std::string& error)>;
    void startRecordingWithMicrophoneEnabled(bool microphone, Completion completion);
    void stopRecordingWithHandler(std::function<void(std::shared_ptr<RPPreviewViewController>, const std::string&)> done);
    void discardRecordingWithHandler(std::function<void()> done);
    void setDelegate(RPScreenRecorderDelegate* delegate) { m_Delegate = delegate; }
    RPScreenRecorderDelegate* delegate() const { return m_Delegate; }
    // Ends the running recording as the system does: here when its movie can no longer be
    // written. The delegate hears of it on the main queue.
    void StopBySystem(const std::string& error);

    // A recording or a broadcast wants the frames: the shell hands each presented frame (RGBA,
    // rows bottom first as read back) with its time, and the mixer its sound.
    bool WantsFrames() const { return m_Encoder != nullptr; }
    void AppendFrame(const uint8_t* rgbaBottomFirst, int width, int height, double seconds);
    void AppendSound(const float* samples, size_t frames, int rate, int channels);
    // The host's frame geometry and sound format, and its start and stop of the taps.
    struct Host
    {
        int width = 0;
        int height = 0;
        int framesPerSecond = 30;
        int soundRate = 0;
        int soundChannels = 0;
        std::string documents;
        std::function<void(bool recording)> tapsChanged;
        // The mixer's rate and channels when a movie starts (false: the movie has no sound).
        std::function<bool(int& rate, int& channels)> soundFormat;
    };
    static void SetHost(const Host& host);
    static const Host& GetHost();

    // Starts or ends a movie for a broadcast under Documents/Broadcasts/; "" or the reason.
    std::string StartBroadcastMovie();
    void FinishBroadcastMovie();
    // The seconds of the movie written last (its pictures' span).
    double LastMovieSeconds() const { return m_LastSeconds; }
    const std::string& LastMoviePath() const { return m_LastPath; }

private:
    RPScreenRecorder() = default;
    std::string StartMovie(const std::string& folder);
    std::string FinishMovie();

    bool m_Recording = false;
    bool m_Broadcasting = false;
    bool m_MicrophoneEnabled = false;
    bool m_CameraEnabled = false;
    std::unique_ptr<media::MovieEncoder> m_Encoder;
    std::string m_Path;
    double m_FirstFrame = -1.0;
    double m_LastFrame = 0.0;
    double m_LastSeconds = 0.0;
    std::string m_LastPath;
    std::shared_ptr<RPPreviewViewController> m_Preview;
    RPScreenRecorderDelegate* m_Delegate = nullptr;
};

// The broadcast's controller, from the picker.
class RPBroadcastController
{
public:
    bool isBroadcasting() const { return m_Broadcasting; }
    bool isPaused() const { return m_Paused; }
    void startBroadcastWithHandler(std::function<void(const std::string& error)> done);
    void finishBroadcastWithHandler(std::function<void(const std::string& error)> done);
    void pauseBroadcast() { m_Paused = m_Broadcasting; }
    void resumeBroadcast() { m_Paused = false; }
    // The delegate's end-of-broadcast call (the system ending it), null for none.
    std::function<void(const std::string& error)> didFinish;

private:
    bool m_Broadcasting = false;
    bool m_Paused = false;
};

class RPBroadcastActivityViewController
{
public:
    // The picker (or an error) on the main queue, as MOVRA_BROADCAST says.
    static void loadBroadcastActivityViewControllerWithHandler(
        std::function<void(std::shared_ptr<RPBroadcastActivityViewController>, const std::string& error)> done);
    // The player's choice once presented: a controller, or none when cancelled.
    void present(std::function<void(std::shared_ptr<RPBroadcastController>, const std::string& error)> finished);
    int modalPresentationStyle = -1;
};
