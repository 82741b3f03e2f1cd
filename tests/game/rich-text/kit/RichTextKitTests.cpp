// The rich-text view drawn through the UI kit: font keys and styles, label placement and
// sizing, links with their three parts and the allow-list, images (clock, animated,
// missing atlas, sources without an atlas), rectangles, embedded objects reused by name,
// the view's rebuild rules, pools, right alignment, the scroll reset, the kit's logger, type
// finder and set-up. Layouts here use atlas images of given sizes: the suites have no
// engine fonts, so text measures empty.
#include <gc/gc.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/RichLinkComponents.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/rich-text/kit/XUIRichDevice.h"
#include "game/rich-text/core/LayoutCompiler.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/sprites/UISpriteAnimation.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUIText.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace rich_kit_test
{
using MarkupEngine::LinkInfo;
using MarkupEngine::RichColor;
using MarkupEngine::RichRect;
using MarkupEngine::RichTextSettings;
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;
using namespace XUI;


// Goes through the engine's own object test rather than a null check, so a component whose object
// was destroyed counts as gone even while the pointer to it is still set.
bool KitAlive(MovraEngine::Object* o) { return MovraEngine::Object::op_Implicit(o); }

// Fixture for the kit tests. The device, logger, object finder, allow-list and the view's current
// settings are all statics, so each test gets them set to known values and they are put back
// afterwards. Tests either draw straight through m_Device under m_Parent or build a whole view
// with MakeView.
class RichKitTest : public WidgetTest
{
protected:
    // Runs the base set-up first, then the registrations, and only then creates the first
    // components. The console is cleared here so that the message counts in a test start from
    // nothing.
    void SetUp() override
    {
        WidgetTest::SetUp();
        WidgetTests::ClearConsole();
        XUI::UIDrawCall::ReleaseAll();
        RegisterRichTextKit();
        RegisterPhysicsBindings();
        RegisterIMGUIBindings();
        m_Panel = WidgetTests::MakeObject("RichPanel")->AddComponent<UIPanel>();
        m_Panel->Start();
        m_Atlas = WidgetTests::MakeObject("KitAtlas")->AddComponent<UIAtlas>();
        // Sprite names and sizes are chosen for the tests: "spin1" and "spin2" share a prefix but
        // differ in width, so a measure tells which one was taken, and "narrow" plus "wide" make a
        // line of 60 + 140 = 200. "icon" stands first in the list, which matters for a source with
        // an empty sprite name.
        tressel::ListAdd(m_Atlas->mSprites, Entry("icon", 20, 16));
        tressel::ListAdd(m_Atlas->mSprites, Entry("spin1", 12, 10));
        tressel::ListAdd(m_Atlas->mSprites, Entry("spin2", 14, 10));
        tressel::ListAdd(m_Atlas->mSprites, Entry("wide", 140, 20));
        tressel::ListAdd(m_Atlas->mSprites, Entry("narrow", 60, 20));
        m_Device = std::make_shared<XUIRichDevice>();
        RichTextSettings::set_device(m_Device);
        RichTextSettings::set_logger(std::make_shared<XUIRichLogger>());
        UIAtlas* atlas = m_Atlas;
        // Only the name KitAtlas is found; any other name gives null, which is how a source such
        // as "Missing:icon" becomes the missing-atlas case. The lambda holds a bare pointer to the
        // atlas, so it must not outlive this test's objects.
        RichTextSettings::objectFinder = [atlas](const std::u16string& name) -> void*
        { return name == u"KitAtlas" ? atlas->get_gameObject() : nullptr; };
        RichTextAllowList::Clear();
        m_ParentObject = WidgetTests::MakeObject("RichParent", m_Panel->get_gameObject());
        m_Parent = m_ParentObject->get_transform();
        // A view publishes these statics when it rebuilds, and font draws read them instead of
        // taking arguments. Without the reset, a depth or overflow left by one test would change
        // the labels drawn directly in the next.
        XUIHTML::currentDepth = 0;
        XUIHTML::currentOverflow = 0;
        XUIHTML::currentCrispness = 1;
        XUIHTML::currentRoot = nullptr;
    }
    // The finder goes first because it points at this test's atlas. The settings get plain default
    // devices before m_Device drops its own reference, and the base tear-down runs after the kit
    // is out of the settings.
    void TearDown() override
    {
        RichTextSettings::objectFinder = nullptr;
        RichTextSettings::set_device(std::make_shared<MarkupEngine::RichDevice>());
        RichTextSettings::set_logger(std::make_shared<MarkupEngine::RichLogger>());
        RichTextAllowList::Clear();
        m_Device.reset();
        XUI::UIDrawCall::ReleaseAll();
        WidgetTest::TearDown();
        // This static is not bound to the panel object, so it is set back by hand or it would
        // carry over into the next test.
        XUI::UIPanel::mUpdateFrame = -1;
    }
    // Makes an entry whose rectangle starts at the origin. The entries overlap in the atlas, which
    // does no harm here because the tests check sizes and not texture positions.
    static UISpriteEntry* Entry(const char* name, int w, int h)
    {
        UISpriteEntry* e = UISpriteEntry::New();
        e->name = tressel::NewString(name);
        e->SetRect(0, 0, w, h);
        return e;
    }
    static std::u16string U(const char* text) { return MarkupEngine::RichUtf16(text); }
    static std::string Name(GameObject* go) { return tressel::StringToUtf8(go->get_name()); }
    // Returns a copy of the child list in child order. Callers release or re-parent objects while
    // walking the result, which would shift the indices of the live list. Since a new child is
    // appended, back() is the object drawn last.
    std::vector<GameObject*> ChildrenOf(Transform* t)
    {
        std::vector<GameObject*> out;
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            out.push_back(t->GetChild(i)->get_gameObject());
        return out;
    }
    // Creates a view below the panel with a width limit of 400 and the given text, but does not
    // call Awake or lay anything out. That leaves a test free to set fields or add a widget first,
    // then call Awake and Refresh or Rebuild itself.
    XUIHTML* MakeView(const char* text)
    {
        GameObject* go = WidgetTests::MakeObject("RichView", m_Panel->get_gameObject());
        auto* view = go->AddComponent<XUIHTML>();
        view->maxWidth = 400;
        view->set_text(tressel::NewString(text));
        return view;
    }

    std::shared_ptr<XUIRichDevice> m_Device;
    UIPanel* m_Panel = nullptr;
    UIAtlas* m_Atlas = nullptr;
    GameObject* m_ParentObject = nullptr;
    Transform* m_Parent = nullptr;
};

TEST_F(RichKitTest, FontsAreKeyedByTheirWholeDescription)
{
    auto a = m_Device->GetFont(u"serif", 16, false, false, 0, 0, false);
    auto b = m_Device->GetFont(u"serif", 16, false, false, 0, 0, false);
    auto c = m_Device->GetFont(u"serif", 16, false, false, 0, 0, true);
    EXPECT_EQ(a.get(), b.get()) << "equal descriptions give the same font";
    EXPECT_NE(a.get(), c.get()) << "the markup flag is part of the key";
    // Three requests leave two fonts: the first two share one entry and the markup flag makes the
    // second.
    EXPECT_EQ(m_Device->FontCount(), 2u);

    struct Case
    {
        bool bold, italic;
        int32_t style;
    };
    // Bold counts 1 and italic 2 in the style number, so both together give 3 and neither gives 0.
    for (const Case& k : {Case{true, true, 3}, Case{true, false, 1}, Case{false, true, 2}, Case{false, false, 0}})
    {
        auto font = std::static_pointer_cast<XUIRichFont>(m_Device->GetFont(u"serif", 12, k.bold, k.italic, 0, 0, false));
        EXPECT_EQ(font->StyleFontStyle(), k.style) << k.bold << k.italic;
    }

    // h = face * 31^6 + size * 31^5 + bold * 31^4 + italic * 31^3 + x * 31^2 + y * 31 + markup,
    // wrapping at 32 bits.
    RichFontKey key{u"ab", 16, true, false, 2, 3, true};
    // For "ab" the face hash is 97 * 31 + 98 = 3105. The sum is kept unsigned because unsigned
    // overflow wraps by definition, while signed overflow is undefined in C++; it is cast to
    // signed only for the comparison.
    const uint32_t face = 97u * 31u + 98u;
    uint32_t expected = face;
    // The order of these values is the order of the key's fields after the face. Adding the size
    // gives 3105 * 31 + 16 = 96271, then bold gives 2984402. The product first passes 32 bits at
    // the fifth value, the vertical spacing of 3, so this key does exercise the wrap.
    for (uint32_t v : {16u, 1u, 0u, 2u, 3u, 1u})
        expected = expected * 31u + v;
    EXPECT_EQ(RichFontKey::FaceHash(u"ab"), static_cast<int32_t>(face));
    EXPECT_EQ(key.Hash(), static_cast<int32_t>(expected));
    // A copy that differs in its last field only, so equality has to look at the markup flag as
    // well as the hash does.
    RichFontKey other = key;
    other.markup = false;
    EXPECT_FALSE(key == other);
}

// Gives a spacing that ends in one half for either size used below. Whole numbers would not show
// which way the rounding goes.
float LineSpacingOfTheFontAt(int32_t, int fontSize) { return fontSize == 16 ? 18.5f : 13.5f; }

// The line height is rounded before the spacing is added: 18.5 becomes 18, plus 3 is 21. Adding
// first would give 21.5, which rounds to 22, so the expected value fixes the order of the two
// steps.
TEST_F(RichKitTest, TheLineSpacingIsTheStylesLineHeightPlusSpacingY)
{
    // The renderer is shared by the whole process, so it is copied, changed in one hook and
    // restored at the end. The checks in between are EXPECT and not ASSERT, because a failed
    // ASSERT would leave the test before the restore.
    const GUIStyleRenderer saved = GetGUIStyleRenderer();
    GUIStyleRenderer renderer = saved;
    renderer.lineSpacing = &LineSpacingOfTheFontAt;
    SetGUIStyleRenderer(renderer);
    // Halves go to the even neighbour: 18.5 gives 18, 13.5 gives 14.
    EXPECT_EQ(m_Device->GetFont(u"serif", 16, false, false, 0, 3, false)->lineSpacing(), 21);
    EXPECT_EQ(m_Device->GetFont(u"serif", 12, true, false, 0, 0, false)->lineSpacing(), 14);
    SetGUIStyleRenderer(saved);
}

TEST_F(RichKitTest, AFaceWithoutFontIsReportedAsWarningAndError)
{
    // GetFont reports the face but still returns a usable font. Other tests depend on that and ask
    // for this same face when they need labels and not glyphs.
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichFontMissingWarning) + "nosuchface"), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichFontMissingError) + "nosuchface"), 1);
    EXPECT_EQ(font->Measure(u"abc").width, 0) << "measures as a style without font";
}

// Draws runs with empty text under different overflow and crispness settings and checks what each
// label gets. With no text, the size comes from the rectangle and the settings alone.
TEST_F(RichKitTest, RunsBecomeCentredLabelsSizedForCrispness)
{
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    struct Case
    {
        RichRect rect;
        int32_t overflow, crispness;
        Vector3 position;
        int32_t width, height;
    };
    // The position is the rectangle's centre with whole-number halves and y pointing up: x 10 with
    // width 31 gives 10 + 15 = 25, and y 20 with height 15 gives -(20 + 7) = -27. With overflow 0
    // and crispness 1 the sizes grow a little, 100 to 105, 20 to 21 and 10 to 11. Overflow 2 or
    // crispness 0 gives no size, so the widget's minimum shows instead.
    const Case cases[] = {
        {{10, 20, 31, 15}, 0, 1, Vector3(25, -27, 0), 32, 16},
        {{0, 0, 100, 20}, 0, 1, Vector3(50, -10, 0), 105, 21},
        {{0, 0, 10, 10}, 0, 1, Vector3(5, -5, 0), 11, 11},
        {{0, 0, 100, 20}, 2, 1, Vector3(50, -10, 0), 2, 2},
        {{-7, 3, 5, 5}, 0, 0, Vector3(-5, -5, 0), 2, 2},
    };
    for (const Case& c : cases)
    {
        // Draw has no parameters for these three, so they must be set before each call. The depth
        // of 7 differs from the fixture's 0, which shows that the label really took it from here.
        XUIHTML::currentOverflow = c.overflow;
        XUIHTML::currentCrispness = c.crispness;
        XUIHTML::currentDepth = 7;
        font->Draw(nullptr, std::nullopt, c.rect, RichColor(255, 0, 0, 255), u"", false, 2, RichColor(0, 0, 0, 255),
                   1, nullptr, m_Parent);
        GameObject* go = ChildrenOf(m_Parent).back();
        auto* label = go->GetComponent<UILabel>();
        ASSERT_TRUE(KitAlive(label));
        const Vector3 p = go->get_transform()->get_localPosition();
        EXPECT_EQ(p.x, c.position.x) << c.rect.ToString();
        EXPECT_EQ(p.y, c.position.y) << c.rect.ToString();
        // An empty run: the pixel-perfect step keeps the size the draw gave (the widget's
        // minimum of 2 applies to 0).
        EXPECT_EQ(label->get_width(), c.width) << c.rect.ToString();
        EXPECT_EQ(label->get_height(), c.height) << c.rect.ToString();
        EXPECT_EQ(label->get_depth(), 7);
        EXPECT_EQ(label->get_effectStyle(), 2);
        EXPECT_EQ(label->get_overflowMethod(), c.overflow);
        EXPECT_EQ(Name(go), kRichDefaultLabelName);
        EXPECT_EQ(go->GetComponent<RichDrawnItem>()->kind, RichDrawnItem::PlainLabel);
    }
    // Effect copies are drawn by the label's own effect: nothing for them.
    const size_t before = ChildrenOf(m_Parent).size();
    font->Draw(nullptr, std::nullopt, RichRect{0, 0, 4, 4}, RichColor(), u"x", true, 2, RichColor(), 1, nullptr,
               m_Parent);
    EXPECT_EQ(ChildrenOf(m_Parent).size(), before);
}

// The two draws differ only in the link argument, and that alone decides the pool. A label goes
// back to the root of its own kind, so a plain run can never pick up an object that still carries
// link components.
TEST_F(RichKitTest, LabelsGoBackToThePoolOfTheirKind)
{
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    LinkInfo link;
    link.target = U("shop");
    font->Draw(nullptr, std::nullopt, RichRect{0, 0, 8, 8}, RichColor(), u"", false, 0, RichColor(), 0, nullptr, m_Parent);
    font->Draw(nullptr, std::nullopt, RichRect{0, 0, 8, 8}, RichColor(), u"", false, 0, RichColor(), 0, &link, m_Parent);
    std::vector<GameObject*> drawn = ChildrenOf(m_Parent);
    ASSERT_EQ(drawn.size(), 2u);
    // ReleaseDrawnObject moves the object to another parent, so the loop walks the copied list and
    // not the parent's children.
    for (GameObject* go : drawn)
        XUIHTML::ReleaseDrawnObject(go);
    EXPECT_EQ(drawn[0]->get_transform()->get_parentInternal(), XUIRichFont::PlainRoot());
    EXPECT_EQ(drawn[1]->get_transform()->get_parentInternal(), XUIRichFont::LinkRoot());
    // The object is inactive through its parent, so taking it from the pool and placing it under
    // an active parent is what shows it again.
    EXPECT_FALSE(XUITools::GetActive(drawn[0])) << "parked under an inactive root";
    EXPECT_EQ(XUIRichFont::TakePooledLabel(true), drawn[1]);
    EXPECT_TRUE(KitAlive(drawn[1]->GetComponent<RichLinkTarget>())) << "link components stay for the next draw";
}

// Measuring reads the root from a static and turns its pixel size adjustment into a density, the
// reciprocal: an adjustment of 2 would give 0.5. Without a root the density is 1.
TEST_F(RichKitTest, MeasuringUsesTheRootsPixelDensity)
{
    auto font = std::static_pointer_cast<XUIRichFont>(m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false));
    XUIHTML::currentRoot = nullptr;
    font->Measure(u"abc");
    EXPECT_EQ(XUIText::pixelDensity, 1.0f) << "no root above the view";
    auto* root = WidgetTests::MakeObject("KitRoot")->AddComponent<UIRoot>();
    root->scalingMode = UIRoot::ManualHeight;
    root->fixedHeight = MovraEngine::Screen::get_height() * 2;
    root->minHeight = 1;
    root->maxHeight = 100000;
    XUIHTML::currentRoot = root;
    font->Measure(u"abc");
    // The expected value is computed from what the root reports, so the test holds for whatever
    // screen height the suite runs with.
    const float adjustment = root->get_pixelSizeAdjustment();
    // The suites' screen may have no height, which makes the adjustment 0: then density 1.
    EXPECT_NEAR(XUIText::pixelDensity, adjustment > 0.0f ? 1.0f / adjustment : 1.0f, 1e-6) << adjustment;
    // Cleared at once, since the static would otherwise keep pointing at this test's root.
    XUIHTML::currentRoot = nullptr;
    EXPECT_EQ(XUIText::engineFont, nullptr) << "the font settings are cleared after measuring";
}

// A maximum width of 0 means no limit of its own, and the screen's width takes its place. MakeView
// sets 400, so the field has to be overwritten before the layout.
TEST_F(RichKitTest, AViewWithoutMaximumWidthLaysOutForTheScreen)
{
    XUIHTML* view = MakeView("");
    view->maxWidth = 0;
    view->Awake();
    view->Refresh();
    EXPECT_EQ(view->compiledWidth, MovraEngine::Screen::get_width()) << "an empty layout reports its width";
}

// The parent travels as an untyped pointer. The game object passed here is the owner of m_Parent,
// but only a transform is accepted, and null is refused the same way: one error each and no child.
TEST_F(RichKitTest, APartWithoutATransformParentIsRefused)
{
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    // GetFont has just reported the missing face, so the console is emptied before the draws.
    WidgetTests::ClearConsole();
    font->Draw(nullptr, std::nullopt, RichRect{0, 0, 4, 4}, RichColor(), u"x", false, 0, RichColor(), 0, nullptr,
               m_ParentObject);
    EXPECT_EQ(WidgetTests::ConsoleCount(kRichParentError), 1);
    m_Device->FillRect(RichRect{0, 0, 4, 4}, RichColor(), nullptr);
    EXPECT_EQ(WidgetTests::ConsoleCount(kRichRectParentError), 1);
    EXPECT_EQ(m_Parent->get_childCount(), 0);
}

// A link target is split at "#" into the target, a component name and an argument. The first part
// is kept in each case, even when the component is refused; the component is added only if its
// name is on the allow-list, and a refused name gives one warning.
TEST_F(RichKitTest, LinkPartsSetTargetAllowedComponentAndArgument)
{
    RichTextAllowList::Allow(u"RichArgumentBehaviour");
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    struct Case
    {
        const char* target;
        const char* firstPart;
        bool component;
        const char* argument; // null: none set
        int warnings;
    };
    // Only the first row names an allowed component. The second has no component part, so nothing
    // is refused and nothing is warned about. The last row has four parts and still yields "a" as
    // its target.
    const Case cases[] = {
        {"shop#RichArgumentBehaviour#42", "shop", true, "42", 0},
        {"shop", "shop", false, nullptr, 0},
        {"mail#EvilComponent#x", "mail", false, nullptr, 1},
        {"a#b#c#d", "a", false, nullptr, 1},
    };
    for (const Case& c : cases)
    {
        // The console adds up across draws, so it is cleared for each row or the warnings of
        // earlier rows would be counted again.
        WidgetTests::ClearConsole();
        LinkInfo link;
        link.target = U(c.target);
        // The link target keeps the address of this scope and the scope ends with the loop body,
        // so the owner may be compared only inside the same round.
        const MarkupEngine::StyleScope scope(nullptr, nullptr);
        font->Draw(&scope, U("L"), RichRect{0, 0, 40, 16}, RichColor(200, 100, 50, 255), u"", false, 0, RichColor(),
                   0, &link, m_Parent);
        GameObject* go = ChildrenOf(m_Parent).back();
        auto* target = go->GetComponent<RichLinkTarget>();
        ASSERT_TRUE(KitAlive(target)) << c.target;
        EXPECT_EQ(tressel::StringToUtf8(target->get_target()), c.firstPart);
        EXPECT_EQ(target->owner, &scope) << "the link knows the style scope its text stood in";
        auto* argument = go->GetComponent<RichArgumentBehaviour>();
        EXPECT_EQ(KitAlive(argument), c.component) << c.target;
        // The second condition keeps a missing component from being dereferenced; its absence has
        // already been reported by the check above.
        if (c.argument != nullptr && KitAlive(argument))
        {
            EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(argument->argument)), c.argument);
        }
        EXPECT_EQ(WidgetTests::ConsoleCount(kRichNameNotAllowed), c.warnings) << c.target;
        EXPECT_EQ(go->GetComponent<RichDrawnItem>()->kind, RichDrawnItem::LinkLabel);
        auto* collider = go->GetComponent<MovraEngine::BoxCollider>();
        ASSERT_TRUE(KitAlive(collider));
        EXPECT_TRUE(collider->get_isTrigger());
        EXPECT_EQ(collider->get_center().z, -0.25f);
        auto* relay = go->GetComponent<RichClickRelay>();
        ASSERT_TRUE(KitAlive(relay));
        // Clicks are sent to the game object that owns the parent transform, not to the label
        // itself, under the message name held in the settings.
        EXPECT_EQ(relay->target, m_ParentObject);
        EXPECT_EQ(tressel::StringToUtf8(relay->messageName), MarkupEngine::RichUtf8(RichTextSettings::linkMessage));
        auto* highlight = go->GetComponent<RichLabelLinkHighlight>();
        ASSERT_TRUE(KitAlive(highlight));
        // The colour at rest is the run's colour times the dim factor, read from the settings
        // because another test changes it. With a factor of 0.6, red 200 gives 200 / 255 * 0.6,
        // about 0.47. Alpha is left out of the dimming and stays 1.
        EXPECT_NEAR(highlight->normalColor.r, 200 / 255.0f * RichTextSettings::linkDimFactor, 1e-5);
        EXPECT_EQ(highlight->normalColor.a, 1.0f);
    }
}

// The labels of one link share one list of their game objects, the one the link's record
// holds for the collector; the record lets it go when it ends.
TEST_F(RichKitTest, TheLabelsOfOneLinkShareTheListItsRecordHolds)
{
    auto font = m_Device->GetFont(u"nosuchface", 16, false, false, 0, 0, false);
    int32_t handles = 0;
    {
        LinkInfo link;
        link.target = U("shop");
        // The list does not exist until the first label is drawn for the link; the second draw
        // then finds it and appends to it.
        EXPECT_EQ(link.GetObjects(), nullptr);
        font->Draw(nullptr, U("A"), RichRect{0, 0, 40, 16}, RichColor(200, 100, 50, 255), u"one", false, 0,
                   RichColor(), 0, &link, m_Parent);
        font->Draw(nullptr, U("B"), RichRect{40, 0, 40, 16}, RichColor(200, 100, 50, 255), u"two", false, 0,
                   RichColor(), 0, &link, m_Parent);
        const std::vector<GameObject*> drawn = ChildrenOf(m_Parent);
        ASSERT_GE(drawn.size(), 2u);
        auto* first = drawn[drawn.size() - 2]->GetComponent<RichLabelLinkHighlight>();
        auto* second = drawn.back()->GetComponent<RichLabelLinkHighlight>();
        ASSERT_TRUE(KitAlive(first) && KitAlive(second));
        EXPECT_EQ(first->group, second->group);
        EXPECT_EQ(static_cast<tressel::Object*>(first->group), link.GetObjects());
        // Forces a full collection before the list is read, so the checks below run on a list and
        // entries that have survived one.
        GC_gcollect();
        auto* group = static_cast<GrowList<GameObject*>*>(link.GetObjects());
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->count, 2);
        EXPECT_EQ(group->items->Items()[0], drawn[drawn.size() - 2]);
        EXPECT_EQ(group->items->Items()[1], drawn.back());
        // Read while the link is still alive. Other handles may be open as well, so the test
        // compares the count before and after the scope ends and not with a fixed number.
        handles = tressel::GCHandleCount();
    }
    EXPECT_EQ(tressel::GCHandleCount(), handles - 1);
}

// The relay calls its target by message name. The receiver carries a handler but no link target,
// so the handler's warning, which ends in the object's name, proves that the message arrived.
TEST_F(RichKitTest, TheRelaySendsItsMessageAndAHandlerWithoutTargetWarns)
{
    GameObject* receiver = WidgetTests::MakeObject("Receiver");
    receiver->AddComponent<RichLinkHandler>();
    auto* relay = WidgetTests::MakeObject("Clicked")->AddComponent<RichClickRelay>();
    relay->target = receiver;
    relay->messageName = tressel::NewString("OnClick");
    relay->OnClick();
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichLinkNoTargetWarning) + "Receiver"), 1)
        << "the message reached the handler, which has no link target";
    // The two refused states are tried one at a time: first a target without a message name, then
    // a name without a target. The warning count must stay at the 1 from the first click.
    relay->messageName = nullptr;
    relay->OnClick();
    relay->target = nullptr;
    relay->messageName = tressel::NewString("OnClick");
    relay->OnClick();
    EXPECT_EQ(WidgetTests::ConsoleCount(kRichLinkNoTargetWarning), 1) << "no message or no target: nothing sent";
}

TEST_F(RichKitTest, ImagesMeasureAndDrawByTheirSource)
{
    struct Case
    {
        const char* source;
        int32_t frameRate;
        int32_t width, height;
    };
    // The clock has a fixed size. A frame rate makes the sprite name a prefix: "spin" is no sprite
    // itself but finds "spin1" at 12 by 10, and the empty name matches the first sprite, "icon". A
    // sprite or atlas that is not found measures 1 by 1, not 0.
    const Case cases[] = {
        {"CLOCK", -1, 120, 20},       {"KitAtlas:icon", -1, 20, 16}, {"KitAtlas:", 5, 20, 16},
        {"KitAtlas:spin", 5, 12, 10}, {"KitAtlas:none", -1, 1, 1},   {"Missing:icon", -1, 1, 1},
        {"noatlas", -1, 1, 1},
    };
    for (const Case& c : cases)
    {
        auto image = m_Device->GetImage(U(c.source), c.frameRate);
        EXPECT_EQ(image->width(), c.width) << c.source;
        EXPECT_EQ(image->height(), c.height) << c.source;
    }
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichAtlasMissingWarning) + "Missing:icon"), 1);
    EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichSourceWithoutAtlas) + "noatlas"), 1);
    // The second request passes another frame rate and still gets the same image, so the rate is
    // not part of the key.
    EXPECT_EQ(m_Device->GetImage(U("CLOCK"), 3).get(), m_Device->GetImage(U("CLOCK"), -1).get())
        << "one image per source text";

    // A source without an atlas draws nothing; the clock draws its time as a label.
    m_Device->GetImage(U("noatlas"), -1)->Draw(std::nullopt, RichRect{0, 0, 1, 1}, RichColor(), nullptr, m_Parent);
    EXPECT_EQ(m_Parent->get_childCount(), 0);
    // Written in lower case here and in capitals above; both name the clock.
    m_Device->GetImage(U("clock"), -1)->Draw(std::nullopt, RichRect{0, 0, 120, 20}, RichColor(), nullptr, m_Parent);
    ASSERT_EQ(m_Parent->get_childCount(), 1);
    auto* clock = m_Parent->GetChild(0)->get_gameObject()->GetComponent<UILabel>();
    ASSERT_TRUE(KitAlive(clock));
    const std::string shown = tressel::StringToUtf8(clock->get_text());
    // Two digits each for hours, minutes and seconds, three for milliseconds and three separators
    // make 12 characters. Only the length and a colon are checked because the time itself changes;
    // the fixed call below checks the padding, 9 to "09" and 42 to "042".
    EXPECT_EQ(shown.size(), 12u) << shown;
    EXPECT_EQ(shown[2], ':');
    EXPECT_EQ(XUIRichImage::ClockText(9, 5, 7, 42), "09:05:07.042");
}

// Follows one link sprite through draw, release and a second draw, with a plain sprite drawn while
// it is parked. If the pools were shared, that plain draw would be handed the parked link sprite.
TEST_F(RichKitTest, LinkSpritesPoolApartAndLoseTheirAnimation)
{
    auto animated = m_Device->GetImage(U("KitAtlas:spin"), 8);
    LinkInfo link;
    link.target = U("shop");
    animated->Draw(U("Coin"), RichRect{0, 0, 12, 10}, RichColor(255, 255, 255, 255), &link, m_Parent);
    GameObject* go = ChildrenOf(m_Parent).back();
    EXPECT_EQ(Name(go), "Coin");
    EXPECT_EQ(go->get_transform()->get_localPosition().z, -1.0f);
    auto* item = go->GetComponent<RichDrawnItem>();
    EXPECT_EQ(item->kind, RichDrawnItem::LinkSprite);
    ASSERT_TRUE(KitAlive(item->spriteAnimation));
    EXPECT_EQ(item->spriteAnimation->get_framesPerSecond(), 8);
    EXPECT_TRUE(KitAlive(go->GetComponent<RichSpriteLinkHighlight>()));

    XUIHTML::ReleaseDrawnObject(go);
    EXPECT_EQ(go->get_transform()->get_parentInternal(), XUIRichImage::LinkRoot());
    EXPECT_FALSE(KitAlive(go->GetComponent<UISpriteAnimation>())) << "the animation goes with the release";

    // The plain pool is apart: a plain sprite never takes the parked link sprite.
    m_Device->GetImage(U("KitAtlas:icon"), -1)->Draw(std::nullopt, RichRect{0, 0, 20, 16}, RichColor(), nullptr,
                                                     m_Parent);
    GameObject* plain = ChildrenOf(m_Parent).back();
    EXPECT_NE(plain, go);
    XUIHTML::ReleaseDrawnObject(plain);
    EXPECT_EQ(plain->get_transform()->get_parentInternal(), XUIRichImage::PlainRoot());
    // Drawn again as a link: the parked object comes back, one animation only.
    animated->Draw(U("Coin2"), RichRect{0, 0, 12, 10}, RichColor(), &link, m_Parent);
    EXPECT_EQ(ChildrenOf(m_Parent).back(), go);
    EXPECT_EQ(Name(go), "Coin2");
    // The release removed the first animation and the second draw added a new one. Two would mean
    // that the old one had stayed on the pooled object.
    EXPECT_EQ(go->GetComponents(MovraEngine::TypeOfClass<UISpriteAnimation>())->length, 1);
}

TEST_F(RichKitTest, RectanglesAreHalfScaledSlicedSprites)
{
    // Width 0 is raised to 1 by the draw and to 2 by the widget. The height stays 4 on the widget,
    // and the vertical scale of one half makes it cover 2 units.
    m_Device->FillRect(RichRect{10, 2, 0, 4}, RichColor(0, 255, 0, 255), m_Parent);
    ASSERT_EQ(m_Parent->get_childCount(), 1);
    GameObject* go = ChildrenOf(m_Parent)[0];
    auto* sprite = go->GetComponent<UISprite>();
    ASSERT_TRUE(KitAlive(sprite));
    // Asked for 1 wide: the sprite widget's minimum of 2 holds.
    EXPECT_EQ(sprite->get_width(), 2);
    EXPECT_EQ(sprite->get_height(), 4);
    EXPECT_EQ(sprite->get_type(), 1);
    const Vector3 scale = go->get_transform()->get_localScale();
    EXPECT_EQ(scale.x, 1.0f);
    EXPECT_EQ(scale.y, 0.5f);
    EXPECT_FALSE(KitAlive(go->GetComponent<RichDrawnItem>())) << "never pooled";
}

TEST_F(RichKitTest, TheViewRebuildsOnlyWhenDirtyAndSizesItsWidget)
{
    XUIHTML* view = MakeView("<img src=\"KitAtlas:narrow\"><img src=\"KitAtlas:wide\">");
    // The widget sits on the view's own object and is added before Awake; the rebuild then gives
    // it the compiled size.
    auto* widget = view->get_gameObject()->AddComponent<UISprite>();
    view->Awake();
    EXPECT_TRUE(view->dirty);
    // Rebuild does its work only while the view is dirty and clears the flag; Refresh, used
    // further down, builds in any case. The line is 60 + 140 = 200 wide and as high as its images,
    // 20.
    view->Rebuild();
    EXPECT_FALSE(view->dirty);
    EXPECT_EQ(view->compiledWidth, 200);
    EXPECT_EQ(view->compiledHeight, 20);
    EXPECT_EQ(widget->get_width(), 200);
    EXPECT_EQ(widget->get_height(), 20);
    ASSERT_EQ(view->get_transform()->get_childCount(), 2);

    // This is a new string object with equal content, so the setter has to compare the text and
    // not the pointer.
    view->set_text(tressel::NewString("<img src=\"KitAtlas:narrow\"><img src=\"KitAtlas:wide\">"));
    EXPECT_FALSE(view->dirty) << "the same text twice";
    GameObject* first = view->get_transform()->GetChild(0)->get_gameObject();
    GameObject* second = view->get_transform()->GetChild(1)->get_gameObject();
    view->Rebuild();
    EXPECT_EQ(view->get_transform()->GetChild(0)->get_gameObject(), first) << "nothing rebuilt";

    // Right alignment: the 60-wide image drawn at local x 30 ends at 30 - 200.
    view->alignRight = true;
    view->Refresh();
    std::vector<float> xs;
    for (GameObject* child : ChildrenOf(view->get_transform()))
        xs.push_back(child->get_transform()->get_localPosition().x);
    // The second image is centred at 60 + 70 = 130, and 130 - 200 = -70.
    EXPECT_EQ(xs, (std::vector<float>{-170.0f, -70.0f}));
    EXPECT_EQ(ChildrenOf(view->get_transform())[0], second) << "parked sprites come back last in, first out";
    EXPECT_EQ(ChildrenOf(view->get_transform())[1], first);
}

TEST_F(RichKitTest, AnEmptyLayoutRebuildsOnEverySizeQuery)
{
    XUIHTML* view = MakeView("<img src=\"KitAtlas:icon\">");
    view->Awake();
    // Clearing the flag by hand shows that the getter goes by the missing size and not by the
    // flag.
    view->dirty = false;
    EXPECT_EQ(view->get_compiledWidth(), 20) << "never rebuilt: the getter rebuilds first";
    // From here on the text field is written directly. set_text would mark the view dirty, and the
    // test wants to see what the getters do without that.
    view->text = tressel::NewString("");
    view->Refresh();
    EXPECT_EQ(view->compiledHeight, 0);
    EXPECT_EQ(view->compiledWidth, 400) << "no lines: the width laid out for";
    view->text = tressel::NewString("<img src=\"KitAtlas:icon\">");
    EXPECT_EQ(view->get_compiledHeight(), 16) << "a height of 0 forces a rebuild";
    view->text = tressel::NewString("<img src=\"KitAtlas:wide\">");
    // The new text holds an image 20 high, yet the old 16 is returned: the height is no longer 0,
    // so the getter has no reason to rebuild.
    EXPECT_EQ(view->get_compiledHeight(), 16) << "a height is kept until something rebuilds";
    view->text = nullptr;
    view->Refresh();
    EXPECT_EQ(view->get_transform()->get_childCount(), 1) << "a null text keeps the old drawing";
}

TEST_F(RichKitTest, RebuildsPublishTheirSettingsAndReleaseEveryChild)
{
    XUIHTML* view = MakeView("<img src=\"KitAtlas:icon\"><a href=\"shop\"><img src=\"KitAtlas:icon\"></a>");
    view->depth = 9;
    view->overflowMethod = 2;
    view->crispnessMode = 0;
    view->Awake();
    // Added after Awake and before the rebuild, so the rebuild meets a child that carries none of
    // the kit's marks.
    GameObject* stranger = WidgetTests::MakeObject("Stranger", view->get_gameObject());
    view->Refresh();
    EXPECT_EQ(XUIHTML::currentDepth, 9);
    EXPECT_EQ(XUIHTML::currentOverflow, 2);
    EXPECT_EQ(XUIHTML::currentCrispness, 0);
    // A child the view did not draw is destroyed (at the end of the frame).
    std::vector<GameObject*> drawn;
    // The stranger's destruction is delayed, so it is still in the child list and has to be
    // skipped by hand.
    for (GameObject* child : ChildrenOf(view->get_transform()))
        if (child != stranger)
            drawn.push_back(child);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->GetComponent<UISprite>()->get_depth(), 9);
    EXPECT_EQ(drawn[1]->GetComponent<RichDrawnItem>()->kind, RichDrawnItem::LinkSprite);
    // Both sprites are released by this rebuild. The new text asks for one plain image, so the
    // plain sprite returns to the view while the link sprite stays parked under the link root.
    view->set_text(tressel::NewString("<img src=\"KitAtlas:icon\">"));
    view->Rebuild();
    EXPECT_EQ(drawn[1]->get_transform()->get_parentInternal(), XUIRichImage::LinkRoot());
    EXPECT_EQ(drawn[0]->get_transform()->get_parentInternal(), view->get_transform()) << "reused last in, first out";
}

// Three widget tags use two ids, so two objects are expected. The second "badge" tag names no
// component, and the object it reuses keeps the one that the first tag added.
TEST_F(RichKitTest, EmbeddedObjectsAreReusedByName)
{
    RichTextAllowList::Allow(u"RichArgumentBehaviour");
    XUIHTML* view = MakeView(
        "<widget id=\"badge\" width=\"10\" height=\"6\" component=\"RichArgumentBehaviour\" arg=\"7\">"
        "<widget id=\"badge\" width=\"10\" height=\"6\">"
        "<widget id=\"evil\" width=\"4\" height=\"4\" component=\"EvilComponent\" clickable=\"true\" target=\"Quit\">");
    view->Awake();
    view->Refresh();
    std::vector<GameObject*> children = ChildrenOf(view->get_transform());
    ASSERT_EQ(children.size(), 2u) << "the second badge reused the first";
    GameObject* badge = children[0];
    EXPECT_EQ(Name(badge), "badge");
    auto* argument = badge->GetComponent<RichArgumentBehaviour>();
    ASSERT_TRUE(KitAlive(argument));
    EXPECT_EQ(tressel::StringToUtf8(static_cast<tressel::String*>(argument->argument)), "7");
    // The width of 10 given in the markup becomes the object's scale.
    EXPECT_EQ(badge->get_transform()->get_localScale().x, 10.0f);
    EXPECT_EQ(badge->get_transform()->get_localPosition().z, -1.0f);
    GameObject* evil = children[1];
    EXPECT_EQ(evil->GetComponents(MovraEngine::TypeOfClass<MovraEngine::Component>())->length, 3)
        << "transform, collider and relay: no component named by the markup";
    auto* relay = evil->GetComponent<RichClickRelay>();
    ASSERT_TRUE(KitAlive(relay));
    EXPECT_EQ(relay->target, view->get_gameObject()) << "a message not allowed falls back to the link message";
    // One warning is for the component name and one for the click message "Quit"; neither is on
    // the allow-list.
    EXPECT_EQ(WidgetTests::ConsoleCount(kRichNameNotAllowed), 2);
    EXPECT_EQ(view->objectsInUse->count, 2);

    // Objects from widget tags are kept by name and not in the sprite and label pools, so the same
    // object must come back after a full rebuild.
    view->Refresh();
    EXPECT_EQ(ChildrenOf(view->get_transform())[0], badge) << "a rebuild reuses the object kept by name";
    EXPECT_TRUE(KitAlive(badge));
}

// An object whose tag has left the text is parked inactive outside the view. It is then no longer
// part of the view's hierarchy, so destroying that hierarchy does not reach it and the view has to
// destroy it itself.
TEST_F(RichKitTest, DestroyingTheViewDestroysTheObjectsParkedByName)
{
    XUIHTML* view = MakeView("<widget id=\"kept\" width=\"10\" height=\"6\">"
                             "<widget id=\"drawn\" width=\"10\" height=\"6\">");
    view->Awake();
    view->Refresh();
    std::vector<GameObject*> children = ChildrenOf(view->get_transform());
    ASSERT_EQ(children.size(), 2u);
    GameObject* kept = children[0];
    GameObject* drawn = children[1];
    view->SetTextAndRebuild(tressel::NewString("<widget id=\"drawn\" width=\"10\" height=\"6\">"));
    ASSERT_EQ(kept->get_transform()->get_parentInternal(), nullptr) << "parked at the root";
    ASSERT_FALSE(kept->get_activeSelf());
    // Parked and left alone, it outlives a frame's delayed destructions.
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    ASSERT_TRUE(KitAlive(kept));

    // The delayed calls run once more before the checks, so a destruction counts whether it was
    // done at once or put off to the end of the frame.
    MovraEngine::Object::DestroyImmediate(view->get_gameObject());
    GetDelayedCallManager().Update(kRunDynamicFrameRate);
    EXPECT_FALSE(KitAlive(kept)) << "nothing would ever take a parked object back";
    EXPECT_FALSE(KitAlive(drawn)) << "destroyed with the view's hierarchy";
}

// Steps the scroll routine by hand, one MoveNext for each frame. Recording hooks take the place of
// the scroll view access, so the test sees which call is made on which frame.
TEST_F(RichKitTest, TheScrollResetWaitsTwoFramesThenResets)
{
    // Static because the lambdas below capture nothing and still have to reach it. It is cleared
    // first, since a repeated run in the same process would find the old entries.
    static std::vector<std::string> calls;
    calls.clear();
    const RichScrollViewAccess installed = XUIHTML::scrollViewAccess;
    static GameObject* scrollObject = nullptr;
    scrollObject = m_Panel->get_gameObject();
    // The panel's transform serves as the scroll view here. The recording hooks never look at the
    // component, so any live one will do.
    XUIHTML::scrollViewAccess.findUpward = [](GameObject*) -> MovraEngine::Component*
    { return scrollObject->get_transform(); };
    XUIHTML::scrollViewAccess.setContentPivot = [](MovraEngine::Component*, int32_t pivot)
    { calls.push_back("pivot " + std::to_string(pivot)); };
    XUIHTML::scrollViewAccess.resetToPivot = [](MovraEngine::Component*) { calls.push_back("reset"); };
    XUIHTML* view = MakeView("");
    view->scrollReset = 2;
    auto* routine = static_cast<XUIHTMLResetScrollRoutine*>(view->StartScrollReset());
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_TRUE(calls.empty()) << "the first frame only waits";
    EXPECT_TRUE(routine->MoveNext());
    // A scrollReset of 2 asks for pivot 6. The pivot is set one frame before the reset, and a
    // further step after the end adds no call.
    EXPECT_EQ(calls, std::vector<std::string>{"pivot 6"});
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(calls, (std::vector<std::string>{"pivot 6", "reset"}));
    EXPECT_FALSE(routine->MoveNext());
    // With empty hooks no scroll view can be found, so the next routine ends on its second step.
    XUIHTML::scrollViewAccess = RichScrollViewAccess{};

    auto* lone = static_cast<XUIHTMLResetScrollRoutine*>(view->StartScrollReset());
    EXPECT_TRUE(lone->MoveNext());
    EXPECT_FALSE(lone->MoveNext()) << "no scroll view: done after the first frame";
    EXPECT_THROW(lone->Reset(), tressel::ManagedException);
    XUIHTML::scrollViewAccess = installed;
}

// Out of the box the reset finds the toolkit's scroll view above the view and sets its
// content pivot on the second frame.
TEST_F(RichKitTest, TheScrollResetReachesTheToolkitsScrollView)
{
    auto* scrollView = m_Panel->get_gameObject()->AddComponent<XUI::UIScrollView>();
    ASSERT_TRUE(KitAlive(scrollView));
    // A start value of 4 is neither of the pivots the routine sets, 0 for a scrollReset of 1 and 6
    // for 2, so a change cannot go unnoticed.
    scrollView->contentPivot = 4;
    XUIHTML* view = MakeView("");
    view->scrollReset = 1;
    auto* routine = static_cast<XUIHTMLResetScrollRoutine*>(view->StartScrollReset());
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_EQ(scrollView->contentPivot, 4);
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_EQ(routine->scrollView, static_cast<MovraEngine::Component*>(scrollView));
    EXPECT_EQ(scrollView->contentPivot, 0);
    EXPECT_FALSE(routine->MoveNext());
    // 7 is neither 1 nor 2, so the pivot is left alone, but the routine still takes its three
    // steps.
    view->scrollReset = 7;
    auto* keeping = static_cast<XUIHTMLResetScrollRoutine*>(view->StartScrollReset());
    keeping->MoveNext();
    keeping->MoveNext();
    EXPECT_EQ(scrollView->contentPivot, 0) << "other values keep the pivot";
    EXPECT_FALSE(keeping->MoveNext());
    MovraEngine::Object::DestroyImmediate(scrollView);
}

TEST_F(RichKitTest, TheLoggerMapsLevelsAndTheTypeFinderReturnsWhatItFinds)
{
    XUIRichLogger logger;
    // Covers the four levels that have a prefix and one value on each side. The check that follows
    // stops at 3, since the level is the index into the prefix table; -1 and 4 must leave no
    // message at all.
    for (int level : {-1, 0, 1, 2, 3, 4})
        logger.Log(level, "level " + std::to_string(level));
    for (int level : {0, 1, 2, 3})
        EXPECT_EQ(WidgetTests::ConsoleCount(std::string(kRichLogPrefixes[level]) + "level " + std::to_string(level)),
                  1);
    EXPECT_EQ(WidgetTests::ConsoleCount("level -1"), 0);
    EXPECT_EQ(WidgetTests::ConsoleCount("level 4"), 0);

    EXPECT_EQ(TypeFinder::FindType(u"RichArgumentBehaviour"), MovraEngine::TypeOfClass<RichArgumentBehaviour>());
    EXPECT_EQ(TypeFinder::FindType(u"UILabel"), MovraEngine::TypeOfClass<UILabel>());
    EXPECT_EQ(TypeFinder::FindType(u"NoSuchTypeAnywhere"), nullptr);
    EXPECT_EQ(TypeFinder::FindType(u""), nullptr);
}

TEST_F(RichKitTest, SetupInstallsTheKitAndReleasesTheOldDevice)
{
    // Counts its releases through a pointer to a local, because the settings give up the device
    // during Setup and a counter inside it could no longer be read.
    struct CountingDevice : MarkupEngine::RichDevice
    {
        int* released;
        explicit CountingDevice(int* r) : released(r) {}
        void Release() override { ++*released; }
    };
    int released = 0;
    RichTextSettings::set_device(std::make_shared<CountingDevice>(&released));
    XUIHTMLEntry::Setup();
    EXPECT_EQ(released, 1);
    // Setup creates its own device and logger, so there is no pointer to compare with and the test
    // checks their types.
    EXPECT_NE(dynamic_cast<XUIRichDevice*>(RichTextSettings::get_device()), nullptr);
    EXPECT_NE(dynamic_cast<XUIRichLogger*>(RichTextSettings::get_logger()), nullptr);
    EXPECT_EQ(RichTextSettings::linkDimFactor, 0.5f);
    EXPECT_EQ(RichTextSettings::linkColor, RichColor::Parse(kRichKitLinkColor));
    ASSERT_TRUE(static_cast<bool>(RichTextSettings::objectFinder));
    EXPECT_EQ(XUIHTMLEntry::LoadObject(u"no/such/asset"), nullptr);
    // Setup has set this static to 0.5 and TearDown does not touch it, so the test changes it back
    // itself before other tests read it.
    RichTextSettings::linkDimFactor = 0.6f;
}
} // namespace rich_kit_test
