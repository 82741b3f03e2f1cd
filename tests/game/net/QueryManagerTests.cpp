// The text query against the test server, and the checks on the stored text sizes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

#include "game/net/QueryManager.h"
#include "tests/game/net/LiveNetSupport.h"
#include "tests/game/net/NetTestSupport.h"

namespace NetLive
{
using Game::QueryManager;

using QueryLive = LiveFixture;

TEST_F(QueryLive, FetchesTheThreeTextsAndClosesTheConnection)
{
    QNET::TestServer::Options o;
    o.textQuery = true;
    o.texts[0] = "first text";
    o.texts[1] = "zweiter Text \xC3\xA4";
    o.texts[2] = "";
    ASSERT_TRUE(StartServer(o));
    QueryManager& q = QueryManager::Instance();
    QueryManager::Query("127.0.0.1", server->Port());
    EXPECT_FALSE(q.IsReady()); // even with a text left by an earlier query
    ASSERT_TRUE(PumpUntil([&] { return q.IsReady(); }));
    EXPECT_EQ(q.GetText1().value_or("?"), "first text");
    EXPECT_EQ(q.GetText2().value_or("?"), "zweiter Text \xC3\xA4");
    EXPECT_EQ(q.GetText3().value_or("?"), "");
    std::string kept;
    EXPECT_TRUE(Game::NetClientManager::GetKeptTextA(kept));
    EXPECT_EQ(kept, "first text");
    EXPECT_TRUE(Game::NetClientManager::GetKeptTextB(kept));
    EXPECT_EQ(kept, "zweiter Text \xC3\xA4");
    ASSERT_TRUE(PumpUntil([this] { return server->ClosedCount() >= 1; }));

    QueryManager::Query("127.0.0.1", server->Port());
    EXPECT_FALSE(q.IsReady());
    ASSERT_TRUE(PumpUntil([&] { return q.IsReady(); }));
    Game::QNET::PolledSocket::Stop();
}

TEST_F(QueryLive, OtherProtocolsChangeNothingAndBadSizesGiveNoText)
{
    QueryManager& q = QueryManager::Instance();
    auto stranger = Game::QNET::MakeRooted<Game::QNET::ProtocolSession>(&q);
    q.Dispatch(stranger.get(), Game::QNET::NetProtocol::New(5, NetTest::MakeStream({1})));

    std::string text = "hello";
    uLongf size = compressBound(uLong(text.size()));
    Bytes z(size);
    compress(z.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()));
    z.resize(size);
    struct Case
    {
        int32_t raw;
        std::optional<std::string> gives;
    } cases[] = {{5, "hello"},
                 {4, std::nullopt},
                 {6, std::string("hello\0", 6)},
                 {-1, std::nullopt},
                 {QueryManager::kMaxTextSize + 1, std::nullopt}};
    for (const Case& c : cases)
    {
        auto* p = Game::QNET::CompressedTextProtocol::New();
        p->compressed1 = NetTest::MakeOctets(z);
        p->rawSize1 = c.raw;
        q.Dispatch(stranger.get(), p);
        EXPECT_TRUE(q.IsReady());
        EXPECT_EQ(q.GetText1(), c.gives) << c.raw;
    }
}
} // namespace NetLive
