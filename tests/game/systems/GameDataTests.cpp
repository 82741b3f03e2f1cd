// The clocks, the ground probe's walks and the XML node reader of the game systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "game/systems/boot/GameSettings.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/data/XmlNodes.h"
#include "tests/TestTempDir.h"

namespace GameDataTests
{
// The remaining time is kept between zero and the total, while the total is stored as given, even
// when negative.
TEST(GameClockTest, CooldownsClampAndTickDown)
{
    Game::GameClock clock;
    struct Case
    {
        float remaining, total, expectRemaining;
    };
    // A remaining 5 of total 3 comes back as 3, and -1 comes back as 0. A total of -2 leaves no
    // room, so 1 becomes 0 while the total still reads -2. Each case reuses id 7, so a later call
    // must replace the earlier record.
    for (const Case& c : {Case{5, 3, 3}, Case{-1, 3, 0}, Case{1.5f, 1.5f, 1.5f}, Case{1, -2, 0}})
    {
        clock.SetCooldown(7, c.remaining, c.total);
        Game::GameClock::Cooldown record{};
        ASSERT_TRUE(clock.GetCooldown(7, record));
        EXPECT_FLOAT_EQ(record.remaining, c.expectRemaining);
        EXPECT_FLOAT_EQ(record.total, c.total);
    }
    clock.SetCooldown(1, 1.0f, 2.0f);
    clock.Tick(0.25f);
    Game::GameClock::Cooldown record{};
    clock.GetCooldown(1, record);
    EXPECT_FLOAT_EQ(record.remaining, 0.75f);
    // 0.75 - 5 would be -4.25; the record stops at zero and can still be read afterwards.
    clock.Tick(5.0f);
    clock.GetCooldown(1, record);
    EXPECT_FLOAT_EQ(record.remaining, 0.0f);
    EXPECT_FALSE(clock.GetCooldown(99, record));
}

TEST(GameClockTest, SyncSetsTheServerTime)
{
    // The clock is frozen at a fixed millisecond value so that the expected times don't depend on
    // how fast the test runs.
    Game::TimeUtil::SetClockForTests([] { return 1000000.0; });
    Game::GameClock clock;
    clock.Sync(5000, 1, 0.0); // received now: server time = t + 0.5
    EXPECT_EQ(clock.ServerNow(), 5000);
    // 5000 + 0.5 + 3 gives 5003.5, and the fraction is dropped.
    clock.Sync(5000, 1, 1000000.0 - 3000.0); // received 3 s ago
    EXPECT_EQ(clock.ServerNow(), 5003);
    Game::TimeUtil::SetClockForTests(nullptr);
}

// The walk from (0, 0) to (3, 4) is 5 units long with direction (0.6, 0.8). Its last reported
// sample lies at 4.5 units, so the end point itself is not written to the output.
TEST(GroundProbeTest, WalkLineStepsHalfAUnit)
{
    Vector3f last(1, 0, 1);
    EXPECT_TRUE(Game::GroundProbe::LineWalkable(Vector3f(0, 0, 0), Vector3f(3, 0, 4), last));
    EXPECT_NEAR(last.x, 0.6f * 4.5f, 1e-5);
    EXPECT_NEAR(last.z, 0.8f * 4.5f, 1e-5);
    EXPECT_TRUE(Game::GroundProbe::LineWalkable(Vector3f(1, 0, 1), Vector3f(1, 0, 1), last));
    EXPECT_NEAR(last.x, 0.6f * 4.5f, 1e-5); // nothing sampled: the caller's value stays
    EXPECT_EQ(Game::GroundProbe::CastDown(0, -1, 0, 0), 0.0f);
}

// The end point counts as a step of its own: a walk ending on a blocked cell fails, with the
// last sample before it reported.
TEST(GroundProbeTest, WalkLineFailsOnABlockedEndCell)
{
    // The 10.2 unit walk is 20.4 half steps long. Sample 19 lies at x = 9.5, and the next one
    // reaches the boundary at 10, so 9.5 is what gets reported. The walk to 9.8 stays below the
    // boundary.
    Game::GroundProbe::SetWalkableQuery([](float x, float) { return x < 10.0f; });
    Vector3f last(-1, 0, -1);
    EXPECT_FALSE(Game::GroundProbe::LineWalkable(Vector3f(0, 0, 0.5f), Vector3f(10.2f, 0, 0.5f), last));
    EXPECT_NEAR(last.x, 10.2f * 19.0f / 20.4f, 1e-4);
    EXPECT_TRUE(Game::GroundProbe::LineWalkable(Vector3f(0, 0, 0.5f), Vector3f(9.8f, 0, 0.5f), last));
    // The query is static state, so it is removed before other tests walk a line.
    Game::GroundProbe::SetWalkableQuery(nullptr);
}

// Children keep duplicates: both b elements count towards the three, and FirstChild returns the
// earlier one, which has no attributes. Escapes in attribute values are decoded.
TEST(XmlNodeTest, ParsesAttributesAndChildrenWithoutExternalEntities)
{
    std::string error;
    auto root = Game::XmlNode::Parse(R"(<a x="1"><b/><c y="&lt;2"/><b z=""/></a>)", error);
    ASSERT_TRUE(root.has_value()) << error;
    EXPECT_EQ(root->tag, "a");
    ASSERT_NE(root->Attribute("x"), nullptr);
    EXPECT_EQ(*root->Attribute("x"), "1");
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(*root->FirstChild("c")->Attribute("y"), "<2");
    EXPECT_TRUE(root->FirstChild("b")->attributes.empty());

    // The entity points at a real file, so an expansion would have text to bring in. The parser
    // may refuse the document or leave the entity out; both outcomes pass.
    const std::string secret = (TestProcessTempDir() / "game_data_secret.txt").string();
    std::ofstream(secret) << "SECRET";
    auto doc = Game::XmlNode::Parse("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret +
                                        "\">]><a v=\"&e;\"/>",
                                    error);
    if (doc)
    {
        const std::string* v = doc->Attribute("v");
        EXPECT_TRUE(v == nullptr || v->find("SECRET") == std::string::npos);
    }
    std::remove(secret.c_str());
    EXPECT_FALSE(Game::XmlNode::Parse("<a><b></a>", error).has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(Game::XmlNode::Parse("", error).has_value());
}
} // namespace GameDataTests
