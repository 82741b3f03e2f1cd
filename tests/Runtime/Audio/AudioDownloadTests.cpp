// Clips fed by downloads: the kit's file functions over the bytes that arrived, the types a
// URL may name, and an MP3 that plays while it arrives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDownload.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DestroyObject.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace AudioDownloadTests
{
// A download whose bytes arrive when the test says so.
class FakeDownload : public AudioDownload
{
public:
    // The full body is handed over up front, but nothing is held until Arrive runs, so a new
    // download reports no bytes, a progress of 0 and not done.
    FakeDownload(std::string url, std::vector<uint8_t> all) : m_Url(std::move(url)), m_All(std::move(all)) {}
    // Replaces the held bytes with the first `count` bytes of the body; the count is a total, not
    // an increment. Arrive(40) on 100 bytes holds 40 and is not done, while a count of 100 or more
    // holds all of them and is done. Progress is taken as given, so a test can report a value that
    // disagrees with the bytes.
    void Arrive(size_t count, float progress)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Held.assign(m_All.begin(), m_All.begin() + static_cast<long>(std::min(count, m_All.size())));
        m_Progress = progress;
        m_Done = m_Held.size() == m_All.size();
    }
    // The lock is handed to the caller because the getters below take none themselves. Arrive may
    // reallocate the held vector, so a pointer from GetPartialData holds good just while the lock
    // is kept. The mutex is not recursive: calling Arrive on the thread that holds it would not
    // work.
    void LockPartialData() override { m_Mutex.lock(); }
    void UnlockPartialData() override { m_Mutex.unlock(); }
    const uint8_t* GetPartialData() const override { return m_Held.data(); }
    size_t GetPartialSize() const override { return m_Held.size(); }
    float GetProgress() const override { return m_Progress; }
    bool IsDone() const override { return m_Done; }
    std::string GetUrl() const override { return m_Url; }
    // The count is recorded but nothing is deleted at zero, since the tests keep these objects on
    // the stack. It starts at 1 for the test's own hold.
    void Retain() override { ++references; }
    void Release() override { --references; }
    int references = 1;

private:
    std::string m_Url;
    std::vector<uint8_t> m_All, m_Held;
    float m_Progress = 0.0f;
    bool m_Done = false;
    std::mutex m_Mutex;
};

// Makes one second of a 440 Hz tone with the ffmpeg command, which must be installed with its
// libmp3lame encoder. A failed run is recorded and the function still returns what it could read,
// perhaps nothing, so the caller has to check the size.
std::vector<uint8_t> EncodedMp3()
{
    // The process id keeps test processes that run at the same time from writing the same file.
    const std::string path =
        (TestProcessTempDir() / ("download_" + std::to_string(getpid()) + ".mp3")).string();
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=1:"
                                "sample_rate=44100' -c:a libmp3lame -b:a 64k '" +
                                path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

class AudioDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        AudioKit::SystemSettings settings;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override
    {
        // The shutdown comes first so that anything it prints still reaches the capturing hook.
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
    }
};

TEST_F(AudioDownloadTest, FileFunctionsStayWithinTheBytesHeld)
{
    FakeDownload download("http://127.0.0.1/a.wav", std::vector<uint8_t>(100, 7));
    // The open function takes a file name, and here that pointer is the download object itself.
    // The cast to AudioDownload comes first so that the address passed is that of the base part.
    const char* name = reinterpret_cast<const char*>(static_cast<AudioDownload*>(&download));
    uint32_t size = 0;
    void* handle = nullptr;
    // Nothing yet, then bytes without a known progress: not ready, never a division by it.
    EXPECT_EQ(AudioManager::DownloadOpen(name, &size, &handle, nullptr), AudioKit::kErrNotReady);
    download.Arrive(40, 0.0f);
    EXPECT_EQ(AudioManager::DownloadOpen(name, &size, &handle, nullptr), AudioKit::kErrNotReady);
    download.Arrive(40, -1.0f);
    EXPECT_EQ(AudioManager::DownloadOpen(name, &size, &handle, nullptr), AudioKit::kErrNotReady);
    EXPECT_EQ(AudioManager::DownloadOpen(nullptr, &size, &handle, nullptr), AudioKit::kErrInvalidParam);

    download.Arrive(40, 0.5f);
    ASSERT_EQ(AudioManager::DownloadOpen(name, &size, &handle, nullptr), AudioKit::kOk);
    EXPECT_EQ(size, 80u); // the total estimated from 40 bytes at 50 %
    uint8_t buffer[64];
    uint32_t read = 0;
    EXPECT_EQ(AudioManager::DownloadRead(handle, buffer, 30, &read, nullptr), AudioKit::kOk);
    EXPECT_EQ(read, 30u);
    // Of the 40 bytes held 30 are consumed, so a request for 30 yields the last 10 with the
    // end-of-file code, although the estimated size is 80.
    EXPECT_EQ(AudioManager::DownloadRead(handle, buffer, 30, &read, nullptr), AudioKit::kErrFileEof);
    EXPECT_EQ(read, 10u);
    // Position 41 lies beyond the 40 bytes held and is refused, even though it is inside the
    // estimate of 80.
    EXPECT_EQ(AudioManager::DownloadSeek(handle, 41, nullptr), AudioKit::kErrCannotSeek);
    EXPECT_EQ(AudioManager::DownloadSeek(handle, 20, nullptr), AudioKit::kOk);
    download.Arrive(100, 1.0f);
    EXPECT_EQ(AudioManager::DownloadSeek(handle, 81, nullptr), AudioKit::kErrCannotSeek); // past the estimate
    // The refused seek left the position at 20, so this read runs to byte 84. It goes past the
    // estimate of 80 because reads are bounded by the 100 bytes now held.
    EXPECT_EQ(AudioManager::DownloadRead(handle, buffer, 64, &read, nullptr), AudioKit::kOk);
    EXPECT_EQ(read, 64u);
    EXPECT_EQ(AudioManager::DownloadClose(handle, nullptr), AudioKit::kOk);
}

TEST_F(AudioDownloadTest, UrlTypesThatCannotBeFed)
{
    struct Case
    {
        const char* url;
        bool stream;
        const char* message;
    };
    // The upper-case extension is expected back as 'ogg', so the type is matched and reported in
    // lower case. Ogg is refused here even without streaming, while the tracker file is refused
    // because streaming is asked for. The last address has dots in its host alone, which must not
    // count as an extension.
    const Case cases[] = {
        {"http://127.0.0.1/song.OGG", false, "Streaming of 'ogg' on this platform is not supported"},
        {"http://127.0.0.1/song.xm", true,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded"},
        {"http://127.0.0.1/noextension", false, "Unable to determine the audio type from the URL"},
    };
    for (const Case& c : cases)
    {
        TestConsoleText().clear();
        FakeDownload download(c.url, {1, 2, 3});
        AudioClip* clip = AudioClip::Create("fed", 1, 1, 1000, false, false);
        EXPECT_FALSE(clip->InitStream(&download, c.stream, false, 0)) << c.url;
        EXPECT_NE(TestConsoleText().find(c.message), std::string::npos) << TestConsoleText();
        // A refused download is not kept: the clip leaves the count at the test's own reference.
        EXPECT_EQ(download.references, 1);
        DestroyObjectNoChecks(clip);
    }
}

TEST_F(AudioDownloadTest, AStreamedMp3PlaysWhileItArrives)
{
    const std::vector<uint8_t> mp3 = EncodedMp3();
    // A failed encoding shows up here as a short or empty vector, before half of it is fed to a
    // clip.
    ASSERT_GT(mp3.size(), 1000u);
    FakeDownload download("http://127.0.0.1/tone.mp3", mp3);
    download.Arrive(mp3.size() / 2, 0.5f);
    AudioClip* clip = AudioClip::Create("fed", 1, 1, 1000, false, false);
    ASSERT_TRUE(clip->InitStream(&download, true, false, 0));
    EXPECT_EQ(download.references, 2);
    EXPECT_EQ(clip->GetType(), 13);
    ASSERT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetFrequency(), 44100);
    // One second is 44100 frames, so half the bytes should give about 22050. The bounds are wide
    // because MP3 data comes in whole frames with encoder padding.
    const uint32_t half = clip->GetSampleCount();
    EXPECT_GT(half, 10000u);
    EXPECT_LT(half, 40000u);
    // A streamed download plays one stream at a time: a new play replaces the last.
    const AudioKit::ChannelHandle first = clip->CreateChannel(nullptr);
    ASSERT_NE(first, 0u);
    const AudioKit::ChannelHandle second = clip->CreateChannel(nullptr);
    ASSERT_NE(second, 0u);
    // Starting from true, the first check fails if IsPlaying writes nothing; the second then
    // starts from the false left by the first.
    bool playing = true;
    GetAudioManager().GetSystem()->IsPlaying(first, &playing);
    EXPECT_FALSE(playing);
    GetAudioManager().GetSystem()->IsPlaying(second, &playing);
    EXPECT_TRUE(playing);
    EXPECT_EQ(clip->GetStreamInstanceCount(), 0u);

    // Not streamed: nothing until the download is done, then the whole sound.
    // A new clip, never loaded: it waits for the download.
    auto* whole = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(whole, nullptr);
    FakeDownload later("http://127.0.0.1/tone.mp3", mp3);
    later.Arrive(mp3.size() / 2, 0.5f);
    ASSERT_TRUE(whole->InitStream(&later, false, false, 0));
    EXPECT_FALSE(whole->IsReadyToPlay());
    later.Arrive(mp3.size(), 1.0f);
    ASSERT_TRUE(whole->IsReadyToPlay());
    EXPECT_GT(whole->GetSampleCount(), half);
    // Both clips go before the downloads leave scope, as they may still point at them. The count
    // falling back to 1 shows that the clip gave up its reference.
    DestroyObjectNoChecks(clip);
    DestroyObjectNoChecks(whole);
    EXPECT_EQ(download.references, 1);
}
} // namespace AudioDownloadTests
