// The typewriter reveal on a hand-set real-time clock: speed and catching up, pauses after
// sentence ends and line breaks, markup tags revealed whole, fades, the transparent rest,
// the finished list (once, with the component as current), Finish, and restarts.
#include <string>
#include <vector>

#include "game/ui-glue/hud/UITypewriterEffect.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "tests/game/ui-glue/hud/HudTestSupport.h"

namespace
{
using XUI::EventDelegate;
using XUI::UITypewriterEffect;

std::vector<std::string> g_TypewriterCalls;

struct TypewriterProbe : tressel::Object
{
    void Done()
    {
        g_TypewriterCalls.push_back(UITypewriterEffect::current != nullptr ? "done with current" : "done");
    }
};

tressel::ClassDef<TypewriterProbe> s_TypewriterProbe(XUI::kToolkitImage, "HudTests", "TypewriterProbe",
                                                     [](tressel::ClassBuilder<TypewriterProbe>& c)
                                                     { c.Method<&TypewriterProbe::Done>("Done"); });

class TypewriterTest : public HudTest
{
protected:
    UITypewriterEffect* Make(const char* text, int32_t charactersPerSecond = 10)
    {
        g_TypewriterCalls.clear();
        MovraEngine::GameObject* object = WidgetTests::MakeObject("Typed", m_Panel->get_gameObject());
        m_Effect = object->AddComponent<UITypewriterEffect>();
        m_Label = object->GetComponent<XUI::UILabel>();
        EXPECT_TRUE(XUI::RectAlive(m_Label)) << "the component comes with a label";
        m_Label->set_bitmapFont(m_Font);
        m_Label->SetDimensions(600, 100);
        m_Label->set_text(tressel::NewString(text));
        m_Effect->charactersPerSecond = charactersPerSecond;
        auto* probe = static_cast<TypewriterProbe*>(tressel::NewObject(tressel::ClassOf<TypewriterProbe>()));
        EventDelegate::Add(m_Effect->onFinished,
                           EventDelegate::MakeHandler(
                               probe, tressel::FindMethod(tressel::ClassOf<TypewriterProbe>(), "Done", 0).method));
        m_Effect->OnEnable();
        return m_Effect;
    }
    // One frame at the time: the text on the label afterwards.
    std::string At(float time, float deltaTime = 0.0f)
    {
        SetClock(time, deltaTime);
        m_Effect->Update();
        return Utf8(m_Label->get_text());
    }
    UITypewriterEffect* m_Effect = nullptr;
    XUI::UILabel* m_Label = nullptr;
};
} // namespace

TEST_F(TypewriterTest, RevealsOneCharacterPerStepAndCatchesUpLateFrames)
{
    Make("Hello");
    EXPECT_EQ(At(100.0f), "H");
    EXPECT_EQ(At(100.05f), "H");
    EXPECT_EQ(At(100.1f), "He");
    // Two character times late: two characters in one frame.
    EXPECT_EQ(At(100.31f), "Hell");
    EXPECT_TRUE(m_Effect->get_isActive());
    EXPECT_TRUE(g_TypewriterCalls.empty());
    EXPECT_EQ(At(100.4f), "Hello");
    EXPECT_EQ(g_TypewriterCalls, std::vector<std::string>{"done with current"})
        << "without fades the list runs in the update that shows the last character";
    EXPECT_FALSE(m_Effect->get_isActive());
    EXPECT_EQ(UITypewriterEffect::current, nullptr);
    At(200.0f);
    EXPECT_EQ(g_TypewriterCalls.size(), 1u) << "the finished list runs once";
}

TEST_F(TypewriterTest, SentenceEndsAndLineBreaksAddTheirPauses)
{
    struct Case
    {
        const char* text;
        int step;      // the step whose character decides the pause
        float expected; // seconds until the next character
    };
    const Case cases[] = {
        {"A. B", 1, 0.1f + 2.0f}, {"3.5", 1, 0.1f},     {"Go!", 2, 0.1f + 2.0f},
        {"Why?x", 3, 0.1f},       {"A\nB", 1, 0.1f + 0.5f}, {"ab", 0, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Make(c.text);
        m_Effect->punctuationDelay = 2.0f;
        m_Effect->lineBreakDelay = 0.5f;
        float now = 100.0f;
        float before = 0.0f;
        for (int step = 0; step <= c.step; ++step)
        {
            before = step == 0 ? now : m_Effect->nextCharTime;
            now = before;
            At(now);
        }
        EXPECT_NEAR(m_Effect->nextCharTime - before, c.expected, 1e-4f);
    }
}

TEST_F(TypewriterTest, MarkupTagsAppearWholeWithTheNextCharacter)
{
    Make("[ff0000]Hi[-]");
    EXPECT_EQ(At(100.0f), "[ff0000]H");
    EXPECT_EQ(At(100.1f), "[ff0000]Hi");
    EXPECT_TRUE(g_TypewriterCalls.empty());
    EXPECT_EQ(At(100.2f), "[ff0000]Hi[-]") << "a closing tag at the end comes with the last step";
    EXPECT_EQ(g_TypewriterCalls.size(), 1u);
}

TEST_F(TypewriterTest, KeepFullSizeHidesTheRestInsteadOfDroppingIt)
{
    Make("Hey");
    m_Effect->keepFullSize = true;
    EXPECT_EQ(At(100.0f), std::string("H") + XUI::kTypewriterHiddenTag + "ey");
    EXPECT_EQ(At(100.1f), std::string("He") + XUI::kTypewriterHiddenTag + "y");
}

TEST_F(TypewriterTest, EmptyTextFinishesOnTheFirstUpdate)
{
    Make("");
    At(100.0f);
    EXPECT_EQ(g_TypewriterCalls, std::vector<std::string>{"done with current"});
    EXPECT_FALSE(m_Effect->get_isActive());
}

TEST_F(TypewriterTest, FadingPiecesCarryTheirAlphaAndTheListWaitsForThem)
{
    Make("Hi");
    m_Effect->fadeTime = 0.5f;
    EXPECT_EQ(At(100.0f, 0.1f), "[33]H");
    EXPECT_EQ(At(100.1f, 0.1f), "[66]H[33]i");
    EXPECT_EQ(At(100.2f, 0.1f), "[99]H[66]i");
    EXPECT_EQ(At(100.3f, 0.1f), "[CC]H[99]i");
    EXPECT_EQ(At(100.4f, 0.1f), "H[CC]i") << "a piece at full opacity leaves the list";
    EXPECT_EQ(At(100.5f, 0.1f), "Hi");
    EXPECT_TRUE(g_TypewriterCalls.empty());
    At(100.6f, 0.1f);
    EXPECT_EQ(g_TypewriterCalls.size(), 1u) << "the first update after the last piece reached full opacity";
}

TEST_F(TypewriterTest, FinishShowsEverythingOrLeavesAPendingRestartAlone)
{
    Make("Hello");
    At(100.0f);
    m_Effect->Finish();
    EXPECT_EQ(Utf8(m_Label->get_text()), "Hello");
    EXPECT_EQ(g_TypewriterCalls.size(), 1u);
    EXPECT_FALSE(m_Effect->get_isActive());
    m_Effect->Finish();
    EXPECT_EQ(g_TypewriterCalls.size(), 1u) << "only while active";

    Make("World");
    m_Effect->Finish();
    EXPECT_EQ(Utf8(m_Label->get_text()), "World") << "before the first update the label is left alone";
    EXPECT_EQ(g_TypewriterCalls.size(), 1u);
}

TEST_F(TypewriterTest, ARestartBeginsAtTheFirstCharacterOnTheClockOfTheRestart)
{
    Make("Hello world");
    At(100.0f);
    At(100.1f);
    m_Effect->ResetToStart();
    EXPECT_EQ(At(160.0f), "H") << "not every character due since the earlier run";
    EXPECT_EQ(At(160.1f), "He");
}

// The scroll view set on the typewriter follows the growing text from its bar's place: with the
// bar at the end, each revealed line moves the content up by a line, the last line kept at the
// window's bottom.
TEST_F(TypewriterTest, KeepsItsScrollViewAtTheBarsPlaceAsTheTextGrows)
{
    using MovraEngine::Vector3;
    // A window 100 wide and 32 high (two lines) around the view's origin.
    auto* panel = WidgetTests::MakeObject("TypedView")->AddComponent<XUI::UIPanel>();
    panel->set_clipMode(XUI::UIPanel::kSoftClip);
    panel->set_clipEdgeSoftness(MovraEngine::Vector2(0.0f, 0.0f));
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, 100.0f, 32.0f));
    auto* view = panel->get_gameObject()->AddComponent<XUI::UIScrollView>();
    view->movement = XUI::UIScrollView::Vertical;
    MovraEngine::GameObject* barObject = WidgetTests::MakeObject("TypedBar");
    auto* foreground = barObject->AddComponent<XUI::UITexture>();
    foreground->SetDimensions(10, 100);
    auto* bar = barObject->AddComponent<XUI::UIScrollBar>();
    bar->set_foregroundWidget(foreground);
    bar->set_fillDirection(XUI::UIProgressBar::TopToBottom);
    bar->set_value(1.0f);
    view->verticalScrollBar = bar;

    // Five-character words on 50-wide lines: one word a line, the label growing downward
    // from the window's top.
    Make("aaaa bbbb cccc dddd eeee ffff", 100);
    m_Effect->get_transform()->set_parent(view->get_transform());
    m_Effect->get_transform()->set_localPosition(Vector3(-25.0f, 16.0f, 0.0f));
    m_Label->set_rawPivot(XUI::UIWidget::Pivot::Top);
    m_Label->set_overflowMethod(XUI::UILabel::GrowHeight);
    m_Label->SetDimensions(50, 16);
    m_Effect->scrollView = view;
    view->Start();
    const float top = view->get_transform()->get_localPosition().y;

    // One character a frame until the label holds the given number of lines.
    int frame = 0;
    auto revealLines = [&](int lines)
    {
        for (; frame < 40 && m_Label->get_height() < lines * 16; ++frame)
            At(100.0f + 0.01f * static_cast<float>(frame));
        return m_Label->get_height();
    };
    auto moved = [&] { return view->get_transform()->get_localPosition().y - top; };

    // The first line: the bar at the end puts it at the window's bottom.
    At(100.0f);
    ++frame;
    EXPECT_NEAR(moved(), -16.0f, 0.5f) << "one line at the window's bottom";
    // Two lines fill the window: the bar has no room left and goes to the top with the content.
    ASSERT_EQ(revealLines(2), 32);
    EXPECT_NEAR(moved(), 0.0f, 0.5f);
    EXPECT_NEAR(bar->get_value(), 0.0f, 0.01f);
    // Three lines with the bar at the top: the content stays.
    ASSERT_EQ(revealLines(3), 48);
    EXPECT_NEAR(moved(), 0.0f, 0.5f) << "the first line stays at the window's top";

    // The reader drags the bar to the end: the last line comes to the window's bottom and each
    // further line moves the content up by one.
    bar->set_value(1.0f);
    EXPECT_NEAR(moved(), 16.0f, 0.5f);
    ASSERT_EQ(revealLines(4), 64);
    EXPECT_NEAR(moved(), 32.0f, 0.5f) << "the view follows the text";
    ASSERT_EQ(revealLines(5), 80);
    EXPECT_NEAR(moved(), 48.0f, 0.5f) << "the view follows the text";
    EXPECT_NEAR(bar->get_value(), 1.0f, 0.01f) << "the bar stays at the end";
}
