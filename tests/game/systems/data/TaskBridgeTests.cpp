// The task bridge: the three callbacks reach the native task interface, the server's blocks
// are read with their lengths checked before anything is allocated, and a notification of
// the native task system reaches the test server as a type-22 message.
#include "game/systems/data/TaskBridge.h"

#include <fstream>

#include "QuarnEngine/Quarn/Task/TaskClient.h"
#include "QuarnEngine/Quarn/Task/VT_TaskInterface.h"
#include "game/systems/frame/FrameServices.h"
#include "tests/TestTempDir.h"
#include "tests/game/net/LiveNetSupport.h"
#include "tests/game/systems/data/DataTestSupport.h"

namespace DataTests
{
namespace
{
using Game::BinaryReader;
using Game::TaskBridge;

// The size is narrowed to int32_t, the reader's own length type, which is ample for the few bytes
// each case passes.
BinaryReader* Reader(const std::vector<uint8_t>& bytes)
{
    return BinaryReader::FromData(bytes.data(), static_cast<int32_t>(bytes.size()));
}

class TaskBridgeTest : public DataTest
{
};

TEST_F(TaskBridgeTest, CallbacksAnswerTheServerClockAndBias)
{
    // Init is what puts the callbacks into the native singleton, so it has to run before the
    // pointers are compared. The assertions stop the test before any pointer that was not set is
    // called.
    TaskBridge::Init();
    auto* task = static_cast<CVTTaskInterface*>(TaskInterface::GetInstance());
    ASSERT_NE(task, nullptr);
    ASSERT_EQ(task->f_GetCurTime, &TaskBridge::GetCurTime);
    ASSERT_EQ(task->f_GetTimeZoneBias, &TaskBridge::GetTimeZoneBias);
    ASSERT_EQ(task->f_NotifyServer, &TaskBridge::NotifyServer);
    Game::GameClock& clock = Game::FrameServices::get_Instance().Clock();
    // The clock belongs to the process-wide frame services. The old bias is kept and put back
    // below, or later tests would run with -480.
    const int32_t saved = clock.GetTimeZoneBias();
    // The bias is UTC minus local time in minutes, so eight hours east gives -(8 * 60) = -480.
    clock.SetTimeZoneBias(-480);
    EXPECT_EQ(task->f_GetTimeZoneBias(), -480) << "UTC+8";
    clock.SetTimeZoneBias(saved);
    EXPECT_EQ(task->f_GetCurTime(), static_cast<uint32_t>(clock.ServerNow()));
}

TEST_F(TaskBridgeTest, BlocksAreCheckedAgainstTheBytesLeft)
{
    TaskBridge::Init();
    // Three zero-length blocks and the value: null blocks, the call goes through.
    EXPECT_EQ(RaisedBy([] { TaskBridge::InitFromServer(Reader({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0})); }), "");
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // Lengths are four little-endian bytes. The first case announces 5 with only 2 bytes left. The
    // third spends all 12 bytes on three zero lengths and has none left for the value.
    const Case cases[] = {
        {"a length past the end", {5, 0, 0, 0, 1, 2}},
        {"a huge length", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"no final value", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a short length field", {1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RaisedBy([&] { TaskBridge::InitFromServer(Reader(c.bytes)); }), "System.IO.EndOfStreamException")
            << c.label;
    EXPECT_EQ(RaisedBy([] { TaskBridge::InitFromServer(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([] { TaskBridge::OnServerNotify(nullptr); }), "System.NullReferenceException");
    // A notification has a two-byte length. Zero gives no block, which raises the null error and
    // not the end-of-stream one; below, 9 is announced and one byte follows.
    EXPECT_EQ(RaisedBy([] { TaskBridge::OnServerNotify(Reader({0, 0})); }), "System.NullReferenceException")
        << "an empty notification";
    EXPECT_EQ(RaisedBy([] { TaskBridge::OnServerNotify(Reader({9, 0, 1})); }), "System.IO.EndOfStreamException");
}

TEST_F(TaskBridgeTest, NotificationSerialisesAsTypeLengthAndBytes)
{
    const unsigned char five[] = {1, 2, 3, 4, 5};
    // Type 22 takes two bytes (16 00) and length 5 takes four (05 00 00 00), so with the payload
    // the message has 2 + 4 + 5 = 11 bytes.
    EXPECT_EQ(TaskBridge::SerialiseNotification(five, 5),
              (std::vector<uint8_t>{0x16, 0x00, 0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5}));
    // With no payload the six header bytes remain, and the null pointer is accepted because the
    // length is zero.
    EXPECT_EQ(TaskBridge::SerialiseNotification(nullptr, 0).size(), 6u);
}

std::vector<std::string> RecordedLines(const std::string& path)
{
    // A file that does not exist yet gives an empty list, so the caller can poll before the server
    // has recorded anything.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

using TaskBridgeLive = NetLive::LiveFixture;

TEST_F(TaskBridgeLive, TheTaskSystemsNotificationReachesTheServerAsType22)
{
    TestTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = (dir.Path() / "messages.hex").string();
    ::QNET::TestServer::Options options;
    // The path goes into the options before the server starts, since StartServer receives them as
    // they stand.
    options.recordPath = path;
    ASSERT_TRUE(StartServer(options));
    Game::NetGameServices services;
    services.engineTime = [this] { return now; };
    services.sendHoldOff = [] { return 0.0f; };
    Game::NetSession::SetGameServices(services);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());

    TaskBridge::Init();
    // A finished mini-game: the native side builds its 10-byte notice and calls back.
    SendTinyGameNotify(TaskInterface::GetInstance(), 0x01020304, 5, 6, true);
    ASSERT_TRUE(PumpUntil([&] { return !RecordedLines(path).empty(); }));
    // The header 16 00 0a 00 00 00 is type 22 with length 10. In the ten bytes after it,
    // 0x01020304 appears as 04 03 02 01, then 5 and 6 as two bytes each, and true as 01.
    EXPECT_EQ(RecordedLines(path), (std::vector<std::string>{"16000a0000001204030201050006000" "1"}));
}
} // namespace
} // namespace DataTests
