// The orbit camera over a rig and a target of the test's own: following, teleports, the
// ground pulling the rig in, zoom and pitch limits, spherical round trips, gesture reports.
#include <gtest/gtest.h>

#include <cmath>

#include "game/lua/LuaVm.h"
#include "game/systems/frame/OrbitCamera.h"
#include "platform/tressel/Runtime.h"

using namespace Game;

namespace
{
// The camera reaches the rig, the target and the ground only through the functions below, so a
// test sets up a scene by writing these globals and reads the rig's new pose back from them.
CameraRigPose g_CamRig;
Vector3f g_CamTargetAt(0, 0, 0), g_CamTargetForward(0, 0, 1);
bool g_CamGround = false;
float g_CamGroundY = 0;

bool CamRigGet(CameraRigPose& p)
{
    p = g_CamRig;
    return true;
}
void CamRigSet(const CameraRigPose& p) { g_CamRig = p; }
bool CamTargetGet(Vector3f& p, Vector3f& f)
{
    p = g_CamTargetAt;
    f = g_CamTargetForward;
    return true;
}
// A flat ground plane at g_CamGroundY that the view ray may cross, from either side.
bool CamGroundRay(const Vector3f& o, const Vector3f& d, float length, Vector3f& hit)
{
    // A level ray never meets a level plane, and the check also keeps the division below from
    // dividing by 0.
    if (!g_CamGround || d.y == 0)
        return false;
    // Steps along the ray to the plane. From y = 1.45 with a direction y of 0.5, a ground at 2
    // gives 1.1; a negative value means the plane lies behind the start. It compares with length
    // as a distance when the direction has length 1.
    const float t = (g_CamGroundY - o.y) / d.y;
    if (t < 0 || t > length)
        return false;
    hit = o + d * t;
    return true;
}

float CamDownAngle(const Vector3f& forward)
{
    // The angle between the view and straight down, in degrees; a level view gives 90. Rounding
    // can push the cosine just past 1, where acos returns NaN, hence the clamp.
    return std::acos(std::clamp(-forward.y / Magnitude(forward), -1.0f, 1.0f)) * 57.29578f;
}

class OrbitCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Orbit Camera Tests");
        g_CamRig = CameraRigPose();
        g_CamTargetAt = Vector3f(0, 0, 0);
        g_CamTargetForward = Vector3f(0, 0, 1);
        g_CamGround = false;
        OrbitCameraWorld world;
        world.getRig = &CamRigGet;
        world.setRig = &CamRigSet;
        world.getTarget = &CamTargetGet;
        world.groundRay = &CamGroundRay;
        OrbitCamera::SetWorld(world);
        OrbitCamera::MaxDistance = 12.0f;
        camera.offset = Vector3f(0, 2, -5);
        camera.distance = Magnitude(camera.offset);
        // The camera looks at a point 1.45 above the target, so the rig starts exactly on its
        // goal, about 5.39 from that focus. The height must agree with Focus below.
        g_CamRig.position = Vector3f(0, 1.45f, 0) + camera.offset;
    }
    void TearDown() override { OrbitCamera::SetWorld({}); }
    Vector3f Focus() const { return g_CamTargetAt + Vector3f(0, 1.45f, 0); }
    OrbitCamera camera;
};
} // namespace

// Snapping is left as the camera has it by default. The target moves a little on each frame, so
// easing would leave a gap between the rig and its goal.
TEST_F(OrbitCameraTest, WithSnappingTheRigSitsOnItsGoalEveryFrameAndLooksAtTheFocus)
{
    for (int i = 0; i < 5; ++i)
    {
        g_CamTargetAt = Vector3f(0.3f * float(i), 0, 0.1f * float(i));
        camera.LateFollow(1.0f / 30.0f);
        const Vector3f goal = Focus() + camera.offset;
        EXPECT_NEAR(Magnitude(g_CamRig.position - goal), 0.0f, 1e-5f);
        const Vector3f look = Focus() - g_CamRig.position;
        EXPECT_NEAR(Dot(look / Magnitude(look), g_CamRig.forward), 1.0f, 1e-5f);
    }
}

TEST_F(OrbitCameraTest, ATeleportBeyondFourUnitsMovesTheRigInTheSameFrame)
{
    camera.snapAlways = false;
    // This first follow takes in the target at the origin, so the move to x = 10 is seen as a jump
    // of 10, beyond the limit of 4. The later move from 10 to 11 is only 1 and must ease.
    camera.LateFollow(0.1f);
    g_CamTargetAt = Vector3f(10, 0, 0);
    camera.LateFollow(0.1f);
    EXPECT_NEAR(Magnitude(g_CamRig.position - (Focus() + camera.offset)), 0.0f, 1e-5f);
    // A short step eases instead.
    g_CamTargetAt = Vector3f(11, 0, 0);
    camera.LateFollow(0.1f);
    EXPECT_TRUE(camera.easing);
    EXPECT_GT(Magnitude(g_CamRig.position - (Focus() + camera.offset)), 0.1f);
}

TEST_F(OrbitCameraTest, GroundBetweenFocusAndCameraPullsTheRigToJustAboveTheHit)
{
    // The ray back from the focus goes down and out, through a ground at 2 (above the focus).
    g_CamRig.position = Focus() + Vector3f(0, 3, -5);
    camera.offset = Vector3f(0, 3, -5);
    camera.distance = Magnitude(camera.offset);
    // The view has to point at the focus, because the second half of the test moves the rig back
    // out along it.
    g_CamRig.LookAt(Focus());
    g_CamGround = true;
    // The line from the focus at 1.45 to the rig at 4.45 crosses height 2 after 0.55 / 3, about
    // 0.18 of its length, so the rig ends much nearer than the full distance of about 5.83.
    g_CamGroundY = 2.0f;
    camera.LateFollow(0.1f);
    EXPECT_NEAR(g_CamRig.position.y, 2.2f, 1e-4f) << "0.2 above the hit";
    // The ground gone, the offset is short of the distance by more than 0.5: back out along the view.
    g_CamGround = false;
    camera.LateFollow(0.1f);
    EXPECT_NEAR(Magnitude(g_CamRig.position - Focus()), camera.distance, 1e-4f);
}

TEST_F(OrbitCameraTest, ZoomStopsAtTheLimitsAndARefusedZoomIsNoUserMove)
{
    camera.offset = Vector3f(0, 0, -5);
    g_CamRig.position = Focus() + camera.offset;
    // From 5 to 11. One more would land exactly on MaxDistance, 12, and is refused, so that limit
    // itself can't be reached.
    camera.Command(OrbitCamera::kZoom, 6.0f);
    EXPECT_NEAR(Magnitude(camera.offset), 11.0f, 1e-4f);
    // The accepted zoom counted as a user move, so the flag is cleared to see what the refused one
    // does.
    camera.userMoved = false;
    camera.Command(OrbitCamera::kZoom, 1.0f);
    EXPECT_NEAR(Magnitude(camera.offset), 11.0f, 1e-4f) << "12 is the most";
    EXPECT_FALSE(camera.userMoved);
    camera.Command(OrbitCamera::kZoom, -9.4f);
    EXPECT_NEAR(Magnitude(camera.offset), 1.6f, 1e-4f);
    // 1.6 - 0.2 = 1.4 lies under the limit. The whole step is dropped and the offset stays at 1.6
    // instead of stopping at 1.5.
    camera.Command(OrbitCamera::kZoom, -0.2f);
    EXPECT_NEAR(Magnitude(camera.offset), 1.6f, 1e-4f) << "under 1.5 is refused";
    EXPECT_NEAR(Magnitude(g_CamRig.position - Focus()), 1.6f, 1e-4f);
}

TEST_F(OrbitCameraTest, PitchStaysBetweenThirtyAndOneHundredTwentyDegreesFromStraightDown)
{
    // The angle is read from the rig's forward, which must first point at the focus; that starts
    // it about 68 degrees from straight down. Forty steps of 10 degrees each way then run well
    // past both limits, which are checked after every step.
    g_CamRig.LookAt(Focus());
    for (int i = 0; i < 40; ++i)
    {
        camera.Command(OrbitCamera::kPitch, 10.0f);
        const float a = CamDownAngle(g_CamRig.forward);
        EXPECT_GE(a, 30.0f - 0.01f);
        EXPECT_LE(a, 120.0f + 0.01f);
    }
    for (int i = 0; i < 40; ++i)
    {
        camera.Command(OrbitCamera::kPitch, -10.0f);
        const float a = CamDownAngle(g_CamRig.forward);
        EXPECT_GE(a, 30.0f - 0.01f);
        EXPECT_LE(a, 120.0f + 0.01f);
    }
    EXPECT_NEAR(Magnitude(g_CamRig.position - Focus()), Magnitude(Vector3f(0, 2, -5)), 1e-3f) << "pitching keeps the distance";
}

TEST_F(OrbitCameraTest, OrbitTurnsAroundTheFocusAndSphericalValuesRoundTrip)
{
    camera.Command(OrbitCamera::kOrbit, 90.0f);
    EXPECT_NEAR(Magnitude(camera.offset), Magnitude(Vector3f(0, 2, -5)), 1e-4f);
    EXPECT_NEAR(camera.offset.y, 2.0f, 1e-4f);
    // A quarter turn about the vertical takes (0, 2, -5) to x = 5 or -5 with the height kept. The
    // absolute value leaves the direction of turning open.
    EXPECT_NEAR(std::fabs(camera.offset.x), 5.0f, 1e-4f);
    camera.SetSpherical(6.0f, 0.5f, 0.3f);
    float r, yaw, pitch;
    camera.GetSpherical(r, yaw, pitch);
    EXPECT_NEAR(r, 6.0f, 1e-4f);
    EXPECT_NEAR(yaw, 0.5f, 1e-4f);
    EXPECT_NEAR(pitch, 0.3f, 1e-4f);
}

TEST_F(OrbitCameraTest, TheGestureReportReachesLuaOnceWhenTheUserStops)
{
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk(
        "reports = '' function OnCameraGesture(z, o, p) reports = reports .. tostring(z) .. tostring(o) .. tostring(p) .. ';' end"));
    camera.Command(OrbitCamera::kOrbit, 5.0f);
    camera.SetUserMoved(false);
    // A second stop with no command between must not add a report.
    camera.SetUserMoved(false);
    // The flags start afresh after a report: this one names the zoom alone and no longer the orbit
    // before it.
    camera.Command(OrbitCamera::kZoom, -1.0f);
    camera.SetUserMoved(false);
    lua_State* L = LuaVmHolder::Get()->L;
    lua_getglobal(L, "reports");
    EXPECT_STREQ(lua_tostring(L, -1), "falsetruefalse;truefalsefalse;");
    lua_pop(L, 1);
    LuaVmHolder::Reset();
}

TEST_F(OrbitCameraTest, BehindModeSwingsAtMostFiftyTimesTheSineAndAtLeastTheMinimumStep)
{
    // The camera stands beside a target facing +z, so the angle is 90 degrees and its sine 1,
    // which gives the fastest swing: 50 x 0.1 = 5 degrees in this step.
    camera.offset = Vector3f(5, 0, 0);
    g_CamRig.position = Focus() + camera.offset;
    camera.SetBehindMode(true);
    EXPECT_NEAR(camera.behindDistance, 5.0f, 1e-5f);
    // Makes the target look as if it had not turned since the last frame, since a turning target
    // holds the swing back, as the end of the test shows.
    camera.lastTargetForward = g_CamTargetForward;
    const float before = std::atan2(camera.offset.z, camera.offset.x);
    camera.LateFollow(0.1f);
    const float swung = std::fabs(std::atan2(camera.offset.z, camera.offset.x) - before) * 57.29578f;
    EXPECT_NEAR(swung, 5.0f, 0.05f) << "50 x sin(90) x 0.1";
    // A target that keeps turning does not drag the camera.
    g_CamTargetForward = Vector3f(std::sin(0.1f), 0, std::cos(0.1f));
    const Vector3f held = camera.offset;
    camera.LateFollow(0.1f);
    EXPECT_NEAR(Magnitude(camera.offset - held), 0.0f, 1e-4f);
}
