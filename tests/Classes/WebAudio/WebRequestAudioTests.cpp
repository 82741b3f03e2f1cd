// The shell's web requests as the audio clips' downloads: the adapter's references, an MP3 that
// plays while a loopback server is still sending it, and one that plays once it is done.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Classes/WebRequest.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "base/SystemFolders.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace
{
class WebAudioEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            AudioModule::Register();
        });
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new WebAudioEnvironment);

std::vector<uint8_t> EncodedMp3(double seconds)
{
    const std::string path = (TestProcessTempDir() / ("fetched_" + std::to_string(getpid()) + ".mp3")).string();
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" +
                                std::to_string(seconds) + ":sample_rate=44100' -c:a libmp3lame -b:a 64k '" + path +
                                "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// One response from 127.0.0.1: the length and the first part of the body at once, the rest
// when the test lets it go.
class TrickleServer
{
public:
    TrickleServer(std::vector<uint8_t> body, size_t first) : m_Body(std::move(body)), m_First(first)
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listener < 0 || bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_Listener, 1) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~TrickleServer()
    {
        Release();
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            close(m_Listener);
    }
    int Port() const { return m_Port; }
    void Release()
    {
        if (!m_Released)
        {
            m_Released = true;
            m_Go.set_value();
        }
    }

private:
    void Serve()
    {
        const int client = accept(m_Listener, nullptr, nullptr);
        if (client < 0)
            return;
        std::string request;
        char piece[1024];
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = recv(client, piece, sizeof piece, 0);
            if (got <= 0)
                break;
            request.append(piece, static_cast<size_t>(got));
        }
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n";
        send(client, head.data(), head.size(), MSG_NOSIGNAL);
        send(client, m_Body.data(), m_First, MSG_NOSIGNAL);
        m_Go.get_future().wait();
        send(client, m_Body.data() + m_First, m_Body.size() - m_First, MSG_NOSIGNAL);
        close(client);
    }

    std::vector<uint8_t> m_Body;
    size_t m_First;
    int m_Listener = -1;
    int m_Port = 0;
    std::promise<void> m_Go;
    bool m_Released = false;
    std::thread m_Thread;
};

template <class Condition>
bool PollUntil(Condition condition, double seconds = 30)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
    while (!condition() && std::chrono::steady_clock::now() < until)
        WebRequestPoll(20);
    return condition();
}

class WebRequestAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SystemSettings settings;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override { GetAudioManager().Shutdown(); }
};
} // namespace

TEST_F(WebRequestAudioTest, AnMp3PlaysWhileItArrivesAndOnceItIsDone)
{
    const std::vector<uint8_t> mp3 = EncodedMp3(2.0);
    ASSERT_GT(mp3.size(), 4000u);
    TrickleServer server(mp3, mp3.size() / 2);
    ASSERT_NE(server.Port(), 0) << "loopback server";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/music/tone.mp3";
    iPhoneWWW* request = WWWImpl::InitWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return request->GetPartialSize() >= int(mp3.size() / 2); }));
    EXPECT_FALSE(request->IsDone());

    // The adapter answers for the request: its URL, half the bytes, half the progress.
    WWWAudioDownload* download = WWWAudioDownload::Create(*request);
    EXPECT_EQ(download->GetUrl(), url);
    EXPECT_EQ(download->GetPartialSize(), mp3.size() / 2);
    EXPECT_NEAR(download->GetProgress(), 0.5f, 0.01f);
    EXPECT_FALSE(download->IsDone());

    AudioClip* streamed = AudioClip::Create("streamed", 1, 1, 1000, false, false);
    ASSERT_TRUE(streamed->InitStream(download, true, false, 0));
    // A new clip, never loaded, as the module makes for a download: it waits for the data.
    auto* whole = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(whole, nullptr);
    ASSERT_TRUE(whole->InitStream(download, false, false, 0));
    // Two clips and the test hold the adapter; the adapter holds the request once.
    download->Release();
    EXPECT_EQ(request->Retain(), 3); // the test's, the adapter's and this one
    request->Release();

    // Streamed: it plays from the half that arrived.
    ASSERT_TRUE(streamed->IsReadyToPlay());
    EXPECT_EQ(streamed->GetType(), 13);
    EXPECT_EQ(streamed->GetFrequency(), 44100);
    EXPECT_NE(streamed->CreateChannel(nullptr), 0u);
    // Not streamed: nothing until the request is done, then all of it.
    EXPECT_FALSE(whole->IsReadyToPlay());
    server.Release();
    ASSERT_TRUE(PollUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetError(), nullptr);
    ASSERT_TRUE(whole->IsReadyToPlay());
    EXPECT_NEAR(whole->GetLength(), 2.0f, 0.1f);

    DestroyObjectNoChecks(streamed);
    DestroyObjectNoChecks(whole);
    // The clips' references are gone with them, and with them the adapter's.
    EXPECT_EQ(request->Retain(), 2);
    request->Release();
    request->Release();
}

TEST_F(WebRequestAudioTest, ARequestThatCannotFeedAClipLeavesNoReference)
{
    TestTempDir folder("movra-web-audio");
    const std::string path = folder / "chime.ogg";
    std::ofstream(path) << "not really";
    SetApplicationFolder(folder.Path());
    iPhoneWWW* request = WWWImpl::InitWWW(("file://" + path).c_str(), nullptr, -1, {}, false, 0, 0);
    WWWAudioDownload* download = WWWAudioDownload::Create(*request);
    AudioClip* clip = AudioClip::Create("refused", 1, 1, 1000, false, false);
    // Ogg downloads are refused on this platform, before the clip takes a reference.
    EXPECT_FALSE(clip->InitStream(download, false, false, 0));
    download->Release();
    EXPECT_EQ(request->Retain(), 2);
    request->Release();
    request->Release();
    DestroyObjectNoChecks(clip);
}
