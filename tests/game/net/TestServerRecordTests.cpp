// The test server's record file: the message octets of every type-34 protocol a logged-in
// client sends, one hex line each, in arrival order.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/TestTempDir.h"
#include "tests/game/net/LiveNetSupport.h"

namespace NetLive
{
namespace
{
// A message with a free type and raw body bytes. Write appends just the body; the type in front of
// it in the record does not come from here.
struct Payload : Game::QNET::GameMessage
{
    Payload(int32_t type, Bytes bytes) : GameMessage(type), bytes(std::move(bytes)) {}
    void Write(std::vector<uint8_t>& out) const override { out.insert(out.end(), bytes.begin(), bytes.end()); }
    Bytes bytes;
};

// Opens the file anew on each call, so a caller that polls sees lines added since. A file that
// cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

using TestServerRecord = LiveFixture;

TEST_F(TestServerRecord, WritesEachMessageAsOneHexLineInArrivalOrder)
{
    TestTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string path = (dir.Path() / "moves.hex").string();
    QNET::TestServer::Options options;
    options.recordPath = path;
    ASSERT_TRUE(StartServer(options));
    Game::NetGameServices services;
    services.engineTime = [this] { return now; };
    services.sendHoldOff = [] { return 0.0f; };
    // Set before connecting, so the session runs on the fixture's clock with no send hold-off from
    // the start.
    Game::NetSession::SetGameServices(services);
    ConnectToServer();
    ASSERT_TRUE(WaitLoggedIn());

    EXPECT_TRUE(Game::NetSession::Instance().SendMessage(Payload(1, {0x00, 0x00, 0x80, 0x3F})));
    EXPECT_TRUE(Game::NetSession::Instance().SendMessage(Payload(116, {0xAB})));
    // The server writes on its own time, so the file is polled until both lines are there.
    ASSERT_TRUE(PumpUntil([&] { return Lines(path).size() >= 2; }));
    // Each line starts with the type as a little-endian u16: 1 gives 0100 and 116 (0x74) gives
    // 7400, followed by the body.
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"01000000803f", "7400ab"}));
}

TEST_F(TestServerRecord, AnUnwritableRecordFileStopsTheStart)
{
    QNET::TestServer::Options options;
    options.recordPath = "/nonexistent-dir/moves.hex";
    // Built directly rather than through StartServer, so that the error text of Start can be
    // examined.
    QNET::TestServer::Server server(options);
    std::string error;
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("record file"), std::string::npos) << error;
}
} // namespace NetLive
