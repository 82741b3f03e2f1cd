// Path drawing through the recording gizmo bodies, and the full-screen fade object with
// its GUI texture and solid texture on the Mesa device.
#include <gtest/gtest.h>

#include "game/tween/ObjectTween.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/game/tween/TweenTestSupport.h"

namespace
{
using Game::ObjectTween;
using MovraEngine::Color;
using MovraEngine::Vector3;
using TweenTests::Points;
using TweenTests::RaisedClass;
using TweenTests::Record;

// Allows a distance of 0.00001, because sampled curve points carry float rounding.
bool Same(Vector3 a, Vector3 b) { return Vector3::Distance(a, b) < 1e-5f; }

// The fade object is held in a static that outlives a test. Since ScreenFadeCreate returns null
// while a fade is alive, one left behind would break the next test that creates its own.
class TweenDrawingTest : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        ForgetFade();
    }
    void TearDown() override
    {
        // Destroying has to come before forgetting, or the last pointer to the object is lost. The
        // check skips a test that made no fade or has already destroyed it.
        if (MovraEngine::Object::IsAlive(ObjectTween::screenFadeObject))
            DestroyNow(ObjectTween::screenFadeObject);
        ForgetFade();
        TweenTest::TearDown();
    }
    // Clears the pointer only; an object that is still alive stays in the scene.
    static void ForgetFade() { ObjectTween::screenFadeObject = nullptr; }
};

TEST_F(TweenDrawingTest, PolylinesDrawOneLinePerPairOfPoints)
{
    // A single point forms no pair, so there is no line to draw.
    ObjectTween::TracePolyline(Points({Vector3(1, 1, 1)}));
    EXPECT_TRUE(Record().lines.empty());
    EXPECT_EQ(Record().gizmoColours.size(), 1u) << "one point still sets the colour";

    const Vector3 a(0, 0, 0), b(1, 0, 0), c(1, 2, 0);
    ObjectTween::TracePolylineGizmo(Points({a, b, c}), Color{1, 0, 0, 1});
    ASSERT_EQ(Record().lines.size(), 2u);
    // Polyline segments run from the older point to the newer one, the opposite of the curve lines
    // tested below.
    EXPECT_TRUE(Same(Record().lines[0].from, a) && Same(Record().lines[0].to, b));
    EXPECT_TRUE(Same(Record().lines[1].from, b) && Same(Record().lines[1].to, c));
    EXPECT_EQ(Record().gizmoColours.back().r, 1.0f);
    EXPECT_EQ(Record().gizmoColours.back().g, 0.0f);

    // The record adds up over calls, so it is emptied before checking that nothing was added.
    Record() = TweenTests::Recorded();
    ObjectTween::TracePolyline(Points({}));
    EXPECT_TRUE(Record().gizmoColours.empty()) << "an empty list returns at once";
    // The cast picks the point overload, as a bare nullptr would also fit the one that takes
    // transforms.
    EXPECT_EQ(RaisedClass([] { ObjectTween::TracePolyline(static_cast<Game::Vector3Array*>(nullptr)); }),
              "System.NullReferenceException");
}

TEST_F(TweenDrawingTest, CurvesDrawTwentyLinesPerPointFromNewerToOlder)
{
    Game::Vector3Array* points = Points({Vector3(0, 0, 0), Vector3(2, 1, 0), Vector3(4, 0, 2)});
    ObjectTween::TraceCurve(points);
    const auto& lines = Record().lines;
    // Three points at 20 lines each make 60.
    ASSERT_EQ(lines.size(), 60u);
    // Lines run backwards, so the start of the path is where the first line ends, and the end of
    // the path is where the last line begins.
    EXPECT_TRUE(Same(lines.front().to, Vector3(0, 0, 0)));
    EXPECT_TRUE(Same(lines.back().from, Vector3(4, 0, 2)));
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(Same(lines[i].to, lines[i - 1].from)) << "line " << i << " starts at the newer point";
    EXPECT_TRUE(Same(lines[30].from, ObjectTween::SamplePath(points, 31.0f / 60.0f)));
    EXPECT_EQ(Record().gizmoColours.back().b, 1.0f) << "the default colour is white";

    Record() = TweenTests::Recorded();
    // One point is enough for a polyline call to return quietly, but a curve cannot be sampled
    // from it and raises.
    EXPECT_EQ(RaisedClass([] { ObjectTween::TraceCurve(Points({Vector3(1, 2, 3)})); }),
              "System.IndexOutOfRangeException");
    EXPECT_EQ(Record().gizmoColours.size(), 1u) << "the one-point failure comes after the colour is set";
}

TEST_F(TweenDrawingTest, EditorFormsLogInsteadOfDrawing)
{
    Game::Vector3Array* four = Points({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)});
    ObjectTween::TracePolylineEditor(four, Color{0, 1, 0, 1});
    EXPECT_TRUE(Record().lines.empty());
    // The message is logged once per segment that would have been drawn: four points have three
    // segments.
    EXPECT_EQ(CountConsole(Game::kTracePolylineEditorOnly), 3);
    // The editor form still sets the gizmo colour, though no line follows.
    ASSERT_EQ(Record().gizmoColours.size(), 1u);
    EXPECT_EQ(Record().gizmoColours[0].g, 1.0f);

    ObjectTween::TraceCurveEditor(four);
    EXPECT_TRUE(Record().lines.empty());
    // Four points at 20 lines each would be 80 lines, so there are 80 messages.
    EXPECT_EQ(CountConsole(Game::kTraceCurveEditorOnly), 80);
}

TEST_F(TweenDrawingTest, TransformPointsAreReadBeforeAnythingIsDrawn)
{
    MovraEngine::GameObject* first = Make("first");
    MovraEngine::GameObject* second = Make("second");
    second->get_transform()->set_position(Vector3(0, 3, 0));
    auto* transforms = tressel::NewArrayOf<MovraEngine::Transform*>(tressel::ClassOf<MovraEngine::Transform>(), 2);
    transforms->Items()[0] = first->get_transform();
    transforms->Items()[1] = second->get_transform();
    ObjectTween::TracePolylineGizmo(transforms);
    ASSERT_EQ(Record().lines.size(), 1u);
    EXPECT_TRUE(Same(Record().lines[0].to, Vector3(0, 3, 0)));
    ObjectTween::TraceCurveGizmo(transforms, Color{0, 0, 1, 1});
    // The record was not reset, so this is the one polyline segment plus 2 * 20 curve lines.
    EXPECT_EQ(Record().lines.size(), 41u);

    Record() = TweenTests::Recorded();
    // The null sits at index 0, and neither a line nor a colour may be recorded: the positions are
    // collected first, and the failure happens there.
    transforms->Items()[0] = nullptr;
    EXPECT_EQ(RaisedClass([&] { ObjectTween::TraceCurve(transforms); }), "System.NullReferenceException");
    EXPECT_TRUE(Record().lines.empty());
    EXPECT_TRUE(Record().gizmoColours.empty());
}

TEST_F(TweenDrawingTest, TheFadeObjectIsMadeOnceAndStartsInvisible)
{
    MovraEngine::Texture2D* texture = ObjectTween::SolidScreenTexture(Color{1, 0, 0, 1});
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_format(), 5);
    EXPECT_EQ(texture->get_mipmapCount(), 1);
    // Reads the far corner of the screen-sized area, so the fill has to reach the last column and
    // row.
    const Color pixel = texture->GetPixel(Record().screenWidth - 1, Record().screenHeight - 1);
    EXPECT_EQ(pixel.r, 1.0f);
    EXPECT_EQ(pixel.g, 0.0f);

    // The depth argument becomes the z of the transform, while x and y are set to 0.5.
    MovraEngine::GameObject* fade = ObjectTween::ScreenFadeCreate(texture, 10);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(ObjectTween::screenFadeObject, fade);
    const Vector3 position = fade->get_transform()->get_position();
    EXPECT_EQ(position.x, 0.5f);
    EXPECT_EQ(position.y, 0.5f);
    EXPECT_EQ(position.z, 10.0f);
    auto* guiTexture = fade->GetComponent<MovraEngine::GUITexture>();
    ASSERT_NE(guiTexture, nullptr);
    const Color colour = guiTexture->get_color();
    EXPECT_EQ(colour.r, 0.5f);
    // Alpha starts at 0, so creating the fade does not change the picture until something raises
    // it.
    EXPECT_EQ(colour.a, 0.0f);

    EXPECT_EQ(ObjectTween::ScreenFadeCreate(), nullptr) << "a second create gives nothing";
    EXPECT_EQ(ObjectTween::screenFadeObject, fade);
    // Still 10 and not the default 999999, so the refused create did not touch the existing
    // object.
    EXPECT_EQ(fade->get_transform()->get_position().z, 10.0f);

    // Setting the depth replaces z and leaves x and y as they were.
    ObjectTween::ScreenFadeSetDepth(25);
    EXPECT_EQ(fade->get_transform()->get_position().z, 25.0f);
    EXPECT_EQ(fade->get_transform()->get_position().x, 0.5f);
    ObjectTween::ScreenFadeSetTexture(ObjectTween::SolidScreenTexture(Color{0, 0, 1, 1}));
}

TEST_F(TweenDrawingTest, AfterDestroyACreateMakesANewObject)
{
    MovraEngine::GameObject* first = ObjectTween::ScreenFadeCreate();
    ASSERT_NE(first, nullptr);
    // No depth was given, so z is TweenDefaults::fadeDepth. A float holds 999999 exactly, which
    // allows the exact comparison.
    EXPECT_EQ(first->get_transform()->get_position().z, 999999.0f);
    DestroyNow(first);
    EXPECT_FALSE(MovraEngine::Object::IsAlive(ObjectTween::screenFadeObject)) << "a destroyed fade counts as absent";
    // The fade is already destroyed, so these three calls must return without raising.
    ObjectTween::ScreenFadeSetDepth(3);
    ObjectTween::ScreenFadeSetTexture(nullptr);
    ObjectTween::ScreenFadeDestroy();
    // The static may still point at the dead object, so create has to test whether it is alive,
    // not just whether it is null. A null texture is accepted too.
    MovraEngine::GameObject* second = ObjectTween::ScreenFadeCreate(nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->get_transform()->get_position().z, 999999.0f);
}
} // namespace
