// Style state choice, content layout, clipping and culling through a recording
// renderer, and the native label and button over real passes of the GUI state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "base/Logging.h"

namespace
{
// These ids lie between 100 and 200, the range FakeTextureExists accepts, so a style state given
// one of them counts as having a texture.
enum : int32_t
{
    kNormalTexture = 101,
    kHoverTexture = 102,
    kActiveTexture = 103,
    kOnNormalTexture = 104,
    kImageTexture = 200,
};

// One recorded renderer call. Text entries hold the text rectangle and a texture of 0, so tests
// tell them apart by the text flag.
struct DrawCall
{
    bool text;
    Rectf rect;
    int32_t texture;
    GUIColorBytes color;
};

// The renderer hooks are plain functions with no context argument, so they record into globals.
// SetUp empties these lists, and a test clears them again when it wants to see just the next pass.
std::vector<DrawCall> g_Draws;
std::vector<Matrix4x4f> g_ClipMatrices;
// The size FakeMeasure reports whatever the content is. Tests change it to make text fit or
// overflow, and SetUp puts 20 by 10 back.
float g_TextWidth = 20.0f;
float g_TextHeight = 10.0f;

bool FakeTextureExists(int32_t texture)
{
    return texture >= 100 && texture <= 200;
}

// The content image is 64 square and other textures 16, so a layout result shows which size it was
// derived from.
bool FakeTextureSize(int32_t texture, float& width, float& height)
{
    width = height = texture == kImageTexture ? 64.0f : 16.0f;
    return true;
}

GUIColorBytes g_MeasuredWith = {0, 0, 0, 0};

// Ignores the text itself, so a test controls overflow through the globals alone. The colour is
// kept for comparison with GetMeasuringColor.
bool FakeMeasure(const GUIStyle&, const Rectf&, const GUIContent&, GUIColorBytes color, Vector2f& size)
{
    g_MeasuredWith = color;
    size = Vector2f(g_TextWidth, g_TextHeight);
    return true;
}

// Ten pixels a character on one line of 10; wrapped text breaks at the wrap width.
bool FakeLayout(const GUITextRequest& request, Vector2f& size)
{
    const float width = 10.0f * static_cast<float>(request.content->text.size());
    // A wrap width of 0 or less means one line, and text exactly as wide as the limit does not
    // wrap. For 18 characters at 60: 180 / 60 gives 3 lines, so the size is 60 by 30.
    if (request.wrapWidth > 0.0f && width > request.wrapWidth)
        size = Vector2f(request.wrapWidth, 10.0f * std::ceil(width / request.wrapWidth));
    else
        size = Vector2f(width, 10.0f);
    return true;
}

// Differs from the 10 pixel line of FakeLayout, so a height taken from line spacing can be told
// from one taken from laid-out text.
float FakeLineSpacing(int32_t, int)
{
    return 12.0f;
}

void FakeDrawTexture(const Rectf& rect, int32_t texture, const RectOffset&, GUIColorBytes color)
{
    g_Draws.push_back(DrawCall{false, rect, texture, color});
}

// Records the second rectangle, where the text itself goes, rather than the first one.
void FakeDrawText(const GUIStyle&, const Rectf&, const Rectf& textRect, const GUIContent&, GUIColorBytes color)
{
    g_Draws.push_back(DrawCall{true, textRect, 0, color});
}

void RecordClip(const Matrix4x4f& matrix)
{
    g_ClipMatrices.push_back(matrix);
}

// The output hook is a lambda without captures, so it reaches the collected text through this
// function instead of a local variable.
std::string& GUIStyleFontLog()
{
    static std::string text;
    return text;
}

// Compares bytes, so each element must be bit-identical; 0 and -0 would count as different.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// Installs the recording hooks around each test and gives it one style, one content and one owner
// to run passes with.
class GUIStyleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dropping any existing state first means enabled flags, colours or clips set by an
        // earlier test cannot carry over.
        DestroyGUIState();
        CreateGUIState();
        GetGUISharedState().hotControl = 0;
        GUIStyleRenderer renderer;
        renderer.textureExists = &FakeTextureExists;
        renderer.getTextureSize = &FakeTextureSize;
        renderer.measureText = &FakeMeasure;
        renderer.drawTexture = &FakeDrawTexture;
        renderer.drawText = &FakeDrawText;
        renderer.layoutText = &FakeLayout;
        renderer.lineSpacing = &FakeLineSpacing;
        SetGUIStyleRenderer(renderer);
        GUIClipDevice device;
        device.setClipMatrix = &RecordClip;
        SetGUIClipDevice(device);
        g_Draws.clear();
        g_ClipMatrices.clear();
        g_TextWidth = 20.0f;
        g_TextHeight = 10.0f;
        // Just normal and active get a background. Hover is left unset so that the button test can
        // show the fallback to normal.
        m_Style.m_Normal.background = kNormalTexture;
        m_Style.m_Active.background = kActiveTexture;
        m_Content.text = u"Go";
    }
    void TearDown() override
    {
        // Default-constructed hooks replace the fakes, so later tests do not record into these
        // globals.
        SetGUIStyleRenderer(GUIStyleRenderer());
        SetGUIClipDevice(GUIClipDevice());
        GetGUISharedState().hotControl = 0;
        DestroyGUIState();
    }

    // Starts an owner's GUI call for an event at a pointer position.
    GUIState& Begin(int64_t type, float x, float y)
    {
        // SetupEvent has to come first, because the clip state is opened on state.currentEvent.
        // The owner's bracket opens last, inside the clips.
        GUIState& state = GetGUIState();
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        state.SetupEvent(event);
        state.clipState.BeginOnGUI(*state.currentEvent);
        state.BeginOnGUI(m_Owner);
        return state;
    }
    // Closes in the reverse order of Begin: the owner's bracket, then the clips it ran in. Each
    // Begin needs one End.
    void End()
    {
        GUIState& state = GetGUIState();
        state.EndOnGUI();
        state.clipState.EndOnGUI(*state.currentEvent);
    }

    // One pass of a button at (10, 10, 100, 30); answers its result.
    bool ButtonPass(int64_t type, float x, float y)
    {
        GUIState& state = Begin(type, x, y);
        const bool clicked = GUI::DoButton(state, Rectf(10, 10, 100, 30), m_Content, m_Style);
        // Read before End closes the pass, so it shows whether the button itself turned the event
        // into kInputUsed.
        m_LastType = state.currentEvent->type;
        End();
        return clicked;
    }

    // Returns the oldest background recorded, or 0 if none was. A test that runs several repaints
    // must clear g_Draws between them or it reads the first one again.
    int32_t DrawnBackground() const
    {
        for (const DrawCall& call : g_Draws)
            if (!call.text)
                return call.texture;
        return 0;
    }

    GUIStyle m_Style;
    GUIContent m_Content;
    // Shared by all passes of a test, so a press and the later release are seen as coming from the
    // same owner's button.
    GUIOwnerState m_Owner;
    int64_t m_LastType = 0;
};
} // namespace

TEST_F(GUIStyleTest, AButtonWithNormalAndActiveShowsActiveOnlyWhilePressedUnderThePointer)
{
    // The press returns false since a click is reported on release; it just makes the button hot.
    EXPECT_FALSE(ButtonPass(kInputMouseDown, 20.0f, 20.0f));
    EXPECT_NE(GetGUISharedState().hotControl, 0);
    ButtonPass(kInputRepaint, 20.0f, 20.0f);
    EXPECT_EQ(DrawnBackground(), kActiveTexture);
    g_Draws.clear();
    // The button spans x 10 to 110, so 200 is outside. It is still hot here, yet shows normal.
    ButtonPass(kInputRepaint, 200.0f, 20.0f); // dragged off
    EXPECT_EQ(DrawnBackground(), kNormalTexture);
    g_Draws.clear();
    // Not pressed, under the pointer: no hover state, so normal.
    GetGUISharedState().hotControl = 0;
    ButtonPass(kInputRepaint, 20.0f, 20.0f);
    EXPECT_EQ(DrawnBackground(), kNormalTexture);
    EXPECT_EQ(GetGUIState().mouseUsed, 1);
}

// Runs once with the pointer inside (20) and once outside (500). Hover has a texture too, so a
// disabled control that reacted to the pointer would draw the wrong one.
TEST_F(GUIStyleTest, ADisabledOnToggleShowsOnNormalAtHalfAlpha)
{
    m_Style.m_OnNormal.background = kOnNormalTexture;
    m_Style.m_Hover.background = kHoverTexture;
    for (float x : {20.0f, 500.0f})
    {
        g_Draws.clear();
        GUIState& state = Begin(kInputRepaint, x, 20.0f);
        state.enabled = 0;
        m_Style.Draw(state, Rectf(10, 10, 100, 30), m_Content, 77, true);
        End();
        ASSERT_FALSE(g_Draws.empty());
        EXPECT_EQ(g_Draws[0].texture, kOnNormalTexture);
        // Half of 255 is 127.5, which rounds to 128.
        EXPECT_EQ(g_Draws[0].color.a, 128);
    }
}

TEST_F(GUIStyleTest, AnImageLeftOfTextIsScaledToTheContentHeight)
{
    Rectf image;
    Rectf text;
    const Rectf k(0, 0, 200, 40);
    // The 64 pixel image is higher than the 40 pixel area, so it shrinks to 40 by 40. The text
    // starts 41 to the right, the image width plus one pixel, and is centred vertically at (40 -
    // 10) / 2 = 15.
    CalcGUIContentRects(k, 64.0f, 64.0f, 20.0f, 10.0f, kImageLeft, 0, Vector2f(), image, text);
    EXPECT_EQ(image.width, 40.0f);
    EXPECT_EQ(image.height, 40.0f);
    EXPECT_EQ(text.x - image.x, 41.0f);
    EXPECT_EQ(text.y, 15.0f);

    // Image above, centred in a wide rectangle; text only and image only place one part.
    CalcGUIContentRects(Rectf(0, 0, 100, 200), 64.0f, 64.0f, 50.0f, 10.0f, kImageAbove, 1, Vector2f(), image, text);
    // Centring in 100 gives x = (100 - 64) / 2 = 18 for the image and (100 - 50) / 2 = 25 for the
    // text, which starts right under the image at y 64.
    EXPECT_EQ(image, Rectf(18, 0, 64, 64));
    EXPECT_EQ(text, Rectf(25, 64, 50, 10));
    CalcGUIContentRects(k, 64.0f, 64.0f, 20.0f, 10.0f, kTextOnly, 8, Vector2f(3.0f, 0.0f), image, text);
    EXPECT_EQ(image, Rectf());
    // Alignment 8 is the lower right corner: x = 200 - 20 + 3 from the offset = 183, y = 40 - 10 =
    // 30. The unused image rectangle comes back empty rather than keeping its old value.
    EXPECT_EQ(text, Rectf(183, 30, 20, 10));
    // Here 9 is the image position, which matches no layout, so the content size is zero.
    const Vector2f none = CalcGUIContentRects(k, 64, 64, 20, 10, 9, 0, Vector2f(), image, text);
    EXPECT_EQ(none, Vector2f(0.0f, 0.0f));
}

TEST_F(GUIStyleTest, FixedWidthAndVerticalCulling)
{
    m_Style.m_FixedWidth = 100.0f;
    GUIState& state = Begin(kInputRepaint, 0.0f, 0.0f);
    m_Style.Draw(state, Rectf(-500.5f, 10, 30, 20), m_Content, 5, false);
    // Wholly left of the screen is still drawn: only vertical culling applies.
    ASSERT_FALSE(g_Draws.empty());
    // The fixed width of 100 replaces the 30 passed in, the height of 20 stays, and x moves from
    // -500.5 to the whole pixel -500.
    EXPECT_EQ(g_Draws[0].rect, Rectf(-500, 10, 100, 20));
    g_Draws.clear();
    // Far below the visible area neither background nor text is drawn.
    m_Style.Draw(state, Rectf(0, 40000, 30, 20), m_Content, 5, false);
    EXPECT_TRUE(g_Draws.empty());
    End();
}

TEST_F(GUIStyleTest, TextClippingCutsToTheContentRectangleOnlyWhenTheTextOverflows)
{
    m_Style.m_TextClipping = 1;
    m_Style.m_ContentOffset = Vector2f(2.0f, 0.0f);
    GUIState& state = Begin(kInputRepaint, 0.0f, 0.0f);
    const Rectf area = state.clipState.GetVisibleArea();
    // Exactly as wide as the rectangle, so this does not count as overflow and the clip stays at
    // the visible area throughout.
    g_TextWidth = 100.0f;
    m_Style.Draw(state, Rectf(10, 10, 100, 30), m_Content, 5, false);
    ASSERT_FALSE(g_ClipMatrices.empty());
    for (const Matrix4x4f& m : g_ClipMatrices)
        EXPECT_TRUE(SameMatrix(m, MakeGUIClipTextureMatrix(area)));

    g_ClipMatrices.clear();
    // One pixel more than the rectangle is enough to switch clipping on.
    g_TextWidth = 101.0f;
    m_Style.Draw(state, Rectf(10, 10, 100, 30), m_Content, 5, false);
    // The middle matrix is the text's own clip, moved by the content offset from x 10 to 12 with
    // its size unchanged. The last one restores the visible area, without which later drawing
    // would stay cut to this rectangle.
    ASSERT_EQ(g_ClipMatrices.size(), 3u);
    EXPECT_TRUE(SameMatrix(g_ClipMatrices[1], MakeGUIClipTextureMatrix(Rectf(12, 10, 100, 30))));
    EXPECT_TRUE(SameMatrix(g_ClipMatrices[2], MakeGUIClipTextureMatrix(area)));
    End();
}

TEST_F(GUIStyleTest, ButtonClicksOnlyWhenPressedAndReleasedInside)
{
    struct Step
    {
        int64_t type;
        float x;
        bool clicked;
        int64_t typeAfter;
    };
    // The button spans x 10 to 110. Case 0 is a plain click. In case 1 the pressed button keeps
    // using the drag and the release outside, but reports no click. In case 2 the press misses, so
    // both events pass through with their types unchanged.
    const std::vector<std::vector<Step>> cases = {
        {{kInputMouseDown, 20, false, kInputUsed}, {kInputMouseUp, 30, true, kInputUsed}},
        {{kInputMouseDown, 20, false, kInputUsed}, {kInputMouseDrag, 300, false, kInputUsed},
         {kInputMouseUp, 300, false, kInputUsed}},
        {{kInputMouseDown, 300, false, kInputMouseDown}, {kInputMouseUp, 20, false, kInputMouseUp}},
    };
    for (size_t c = 0; c < cases.size(); ++c)
    {
        for (const Step& step : cases[c])
        {
            GetGUIState().changed = 0;
            EXPECT_EQ(ButtonPass(step.type, step.x, 20.0f), step.clicked) << "case " << c << " type " << step.type;
            EXPECT_EQ(m_LastType, step.typeAfter) << "case " << c << " type " << step.type;
        }
        // Each sequence must let go of the hot control, or the next case would start with the
        // button already pressed.
        EXPECT_EQ(GetGUISharedState().hotControl, 0) << "case " << c;
    }
}

TEST_F(GUIStyleTest, LabelsTakeNoControlIDAndDrawOnlyInRepaints)
{
    GUIState& state = Begin(kInputLayout, 0.0f, 0.0f);
    GUI::DoLabel(state, Rectf(0, 0, 50, 20), m_Content, m_Style);
    // The label left no entry in the owner's control list, even in the layout pass where controls
    // are gathered.
    EXPECT_TRUE(m_Owner.controls.empty());
    EXPECT_TRUE(g_Draws.empty());
    End();
    GUIState& repaint = Begin(kInputRepaint, 10.0f, 10.0f);
    GUI::DoLabel(repaint, Rectf(0, 0, 50, 20), m_Content, m_Style);
    End();
    ASSERT_EQ(g_Draws.size(), 2u); // background and text
    EXPECT_EQ(g_Draws[0].texture, kNormalTexture);
    EXPECT_TRUE(g_Draws[1].text);
}

TEST(GUIStyleFonts, WithoutTheBuiltinFontTheDefaultStaysNoneAndLookupsLogTheFailure)
{
    SetConsoleOutputHook([](int, const char* format, va_list args) {
        // Output beyond 255 characters is cut, which leaves ample room for the message searched
        // for.
        char buffer[256];
        vsnprintf(buffer, sizeof(buffer), format, args);
        GUIStyleFontLog() += buffer;
        return 0;
    });
    GUIStyleFontLog().clear();
    GUIStyle::SetDefaultFont(0);
    EXPECT_EQ(GUIStyle::GetDefaultFont(), 0);
    GUIStyle style;
    style.m_Font = 12345; // no such object
    EXPECT_EQ(style.GetFont(), 0);
    // Removed before the log is checked, so what follows is printed normally again.
    SetConsoleOutputHook(nullptr);
    EXPECT_NE(GUIStyleFontLog().find("Couldn't load default font or font material!"), std::string::npos)
        << GUIStyleFontLog();
}

TEST_F(GUIStyleTest, MeasuringFollowsImagePositionPaddingAndFixedSizes)
{
    GUIState& state = GetGUIState();
    GUIStyle style;
    style.m_Padding = RectOffset{2, 2, 3, 3};
    // Empty content still takes one line spacing: 12 plus 3 + 3 of vertical padding, and 2 + 2 of
    // horizontal padding as its width.
    EXPECT_EQ(style.CalcSize(state, GUIContent()), Vector2f(4.0f, 12.0f + 6.0f));

    GUIContent text;
    text.text = u"hello"; // 50 x 10
    style.m_FixedWidth = 80.0f;
    // The fixed width stands for the whole style, padding included: 80, not 84. The height is
    // still measured, 10 + 6.
    EXPECT_EQ(style.CalcSize(state, text), Vector2f(80.0f, 16.0f));
    style.m_FixedWidth = 0.0f;

    GUIContent both = text;
    both.image = kImageTexture; // 64 x 64
    style.m_ImagePosition = kImageAbove;
    // Stacked parts take the larger width, 64 over 50, and add their heights. Side by side it is
    // the reverse: widths add and the larger height counts.
    EXPECT_EQ(style.CalcSize(state, both), Vector2f(64.0f + 4.0f, 10.0f + 64.0f + 6.0f));
    style.m_ImagePosition = kImageLeft;
    EXPECT_EQ(style.CalcSize(state, both), Vector2f(50.0f + 64.0f + 4.0f, 64.0f + 6.0f));
    style.m_ImagePosition = kTextOnly;
    // Without word wrap the text stays on one line whatever the width.
    EXPECT_EQ(style.CalcHeight(state, both, 20.0f), 10.0f + 6.0f);
}

TEST_F(GUIStyleTest, MinMaxWidthOfWrappedTextAndHeightAtAWidth)
{
    GUIState& state = GetGUIState();
    GUIStyle style;
    style.m_WordWrap = true;
    style.m_Padding = RectOffset{1, 3, 0, 0};
    GUIContent text;
    text.text = u"a rather long line"; // 180 wide unwrapped
    float minWidth = 0.0f;
    float maxWidth = 0.0f;
    style.CalcMinMaxWidth(text, minWidth, maxWidth);
    // Horizontal padding is 1 + 3 = 4. The minimum is 32 plus that padding, while the maximum is
    // the unwrapped line, 18 characters at 10 pixels, plus the same padding.
    EXPECT_EQ(minWidth, 32.0f + 4.0f);
    EXPECT_EQ(maxWidth, 180.0f + 4.0f);
    // Wrapped at 60 (64 less the padding): three lines.
    EXPECT_EQ(style.CalcHeight(state, text, 64.0f), 30.0f);
    // A fixed height wins over the wrapped height of 30.
    style.m_FixedHeight = 7.0f;
    EXPECT_EQ(style.CalcHeight(state, text, 64.0f), 7.0f);
}

TEST_F(GUIStyleTest, MeasuringUsesTheColourOfDrawingInTheNormalState)
{
    m_Style.m_Normal.textColor = ColorRGBAf{0.2f, 0.4f, 0.6f, 1.0f};
    // The pointer is well off the rectangle, so Draw picks the normal state, the one
    // GetMeasuringColor is compared with.
    GUIState& state = Begin(kInputRepaint, 500.0f, 500.0f);
    state.contentColor = ColorRGBAf{1.0f, 0.5f, 1.0f, 1.0f};
    m_Style.Draw(state, Rectf(10, 10, 100, 30), m_Content, 5, false);
    // Taken before End, while the content colour set above still applies. FakeMeasure kept the
    // colour Draw measured with, and all four channels must agree.
    const GUIColorBytes measuring = m_Style.GetMeasuringColor(state);
    EXPECT_EQ(measuring.r, g_MeasuredWith.r);
    EXPECT_EQ(measuring.g, g_MeasuredWith.g);
    EXPECT_EQ(measuring.b, g_MeasuredWith.b);
    EXPECT_EQ(measuring.a, g_MeasuredWith.a);
    End();
}
