// The obsolete marks the toolkit and the engine UI library put on members kept for older
// callers: each carries the text naming what replaces it, read through the attribute's managed
// getter; members kept current carry none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/choice/UIPopupList.h"
#include "game/ui-widgets/choice/UIToggle.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/input/UIInput.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/text/UIFont.h"
#include "game/ui-widgets/text/UILabel.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"
#include "scripting-api/UI/EventSystems/InputModules.h"
#include "scripting-api/UI/UILibrary.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;

// A table pairs a class and member with the exact obsolete text expected on it, and one test walks
// that table. Each row is checked first through the attribute lookup, with the text read by
// calling the attribute's own getter, and then, for plainly named members, through the methods
// registered on the class. Rows expecting no mark go through the same lookup, which shows that it
// does not report a mark for just any member.
class ObsoleteMarksTest : public WidgetTest
{
};

// "<none>" when the member carries no mark.
std::string MarkText(tressel::Class* owner, const char* member)
{
    // A null member asks for the mark on the class itself, which is how the enum rows are checked.
    tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(owner, member);
    if (mark == nullptr)
        return "<none>";
    // The getter is found by name with no parameters on the mark's own class and then called, so
    // the managed accessor is tested along with the stored text.
    tressel::Object* message = tressel::Call(tressel::FindMethod(mark->klass, "get_Message", 0).method, mark);
    return message ? tressel::StringToUtf8(static_cast<tressel::String*>(message)) : "";
}

// One row of the table. The two strings are literals, so rows can be copied freely and own
// nothing.
struct Mark
{
    // Must not be null: the test asserts this before it uses the class name in a label.
    tressel::Class* owner;
    const char* member; // null: the class itself
    // Compared in full, so spacing and punctuation count.
    const char* text;   // "<none>": not marked
};
} // namespace

TEST_F(ObsoleteMarksTest, EachObsoleteMemberCarriesItsText)
{
    // Keeps the engine UI library in the program: its classes register when it loads.
    MovraEngine::UI::RegisterMovraEngineUI();
    // Most value-like members share this text, so it is written once and a change of wording is
    // made in one place.
    const char* kUseValue = "Use 'value' instead";
    // Used by two rows: the property and the enum type it takes both carry the same sentence.
    const char* kInputMode =
        "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
    const Mark marks[] = {
        // Slider, toggles, event camera.
        {tressel::ClassOf<XUI::UISlider>(), "sliderValue", kUseValue},
        {tressel::ClassOf<XUI::UISlider>(), "inverted", "Use 'fillDirection' instead"},
        {tressel::ClassOf<XUI::UIToggle>(), "state", kUseValue},
        {tressel::ClassOf<XUI::UIToggleEx>(), "state", kUseValue},
        {tressel::ClassOf<XUI::UICamera>(), "pressIsSticky",
         "Use new OnDragStart / OnDragOver / OnDragOut / OnDragEnd events instead"},
        // Event data, raycasters, event system, standalone input module.
        {tressel::ClassOf<UI::PointerEventInfo>(), "worldPosition",
         "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition"},
        {tressel::ClassOf<UI::PointerEventInfo>(), "worldNormal",
         "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal"},
        {tressel::ClassOf<UI::RaycasterBase>(), "priority", "Please use sortOrderPriority and renderOrderPriority"},
        {tressel::ClassOf<UI::EventSystem>(), "lastSelectedGameObject", "lastSelectedGameObject is no longer supported"},
        {tressel::ClassOf<UI::StandaloneInputModule>(), "inputMode", kInputMode},
        {tressel::ClassOf<UI::StandaloneInputModule::InputMode>(), nullptr, kInputMode},
        // The engine's rendering and text classes.
        {tressel::ClassOf<MovraEngine::Font>(), "textureRebuildCallback",
         "Font.textureRebuildCallback has been deprecated. Use Font.textureRebuilt instead."},
        {tressel::ClassOf<MovraEngine::Material>(), "Create", "Use the Material constructor instead."},
        {tressel::ClassOf<MovraEngine::Mesh>(), "SetTriangleStrip",
         "Use SetTriangles instead. Internally this function will convert the triangle strip to a list of triangles "
         "anyway."},
        {tressel::ClassOf<MovraEngine::Mesh>(), "GetTriangleStrip",
         "Use GetTriangles instead. Internally this function converts a list of triangles to a strip, so it might be "
         "slow, it might be a mess."},
        {tressel::ClassOf<MovraEngine::RenderTexture>(), "enabled", "Use SystemInfo.supportsRenderTextures instead."},
        {tressel::ClassOf<MovraEngine::QualitySettings>(), "currentLevel", "Use GetQualityLevel and SetQualityLevel"},
        {tressel::ClassOf<MovraEngine::QualityLevel>(), nullptr,
         "See QualitySettings.names, QualitySettings.SetQualityLevel, and QualitySettings.GetQualityLevel"},
        // The toolkit's older names.
        {tressel::ClassOf<XUI::UIScrollBar>(), "scrollValue", kUseValue},
        {tressel::ClassOf<XUI::UIPopupList>(), "onSelectionChange",
         "Use EventDelegate.Add(popup.onChange, YourCallback) instead, and UIPopupList.current.value to determine "
         "the state"},
        {tressel::ClassOf<XUI::XUITools>(), "IsEnabledAndActive", "Use XUITools.GetActive instead"},
        {tressel::ClassOf<XUI::XUITools>(), "EncodeColor", "Use XUIText.EncodeColor instead"},
        {tressel::ClassOf<XUI::XUITools>(), "ParseColor", "Use XUIText.ParseColor instead"},
        {tressel::ClassOf<XUI::XUITools>(), "StripSymbols", "Use XUIText.StripSymbols instead"},
        {tressel::ClassOf<XUI::UIDrawCall>(), "list", "Use UIDrawCall.activeList"},
        {tressel::ClassOf<XUI::UIWidget>(), "relativeSize",
         "There is no relative scale anymore. Widgets now have width and height instead"},
        {tressel::ClassOf<XUI::UITweener>(), "Play()", "Use PlayForward() instead"},
        {tressel::ClassOf<XUI::TweenAlpha>(), "alpha", kUseValue},
        {tressel::ClassOf<XUI::TweenColor>(), "color", kUseValue},
        {tressel::ClassOf<XUI::TweenFieldOfView>(), "fov", kUseValue},
        {tressel::ClassOf<XUI::TweenOrthographicSize>(), "orthoSize", kUseValue},
        {tressel::ClassOf<XUI::TweenWidth>(), "width", kUseValue},
        {tressel::ClassOf<XUI::TweenHeight>(), "height", kUseValue},
        {tressel::ClassOf<XUI::TweenPosition>(), "position", kUseValue},
        {tressel::ClassOf<XUI::TweenScale>(), "scale", kUseValue},
        {tressel::ClassOf<XUI::TweenVolume>(), "volume", kUseValue},
        {tressel::ClassOf<XUI::UILabel>(), "legacyFont", "Use UILabel.bitmapFont instead"},
        {tressel::ClassOf<XUI::UILabel>(), "legacyLineWidth", "Use 'width' instead"},
        {tressel::ClassOf<XUI::UILabel>(), "legacyLineHeight", "Use 'height' instead"},
        {tressel::ClassOf<XUI::UILabel>(), "legacyShrinkToFit",
         "Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead"},
        {tressel::ClassOf<XUI::UILabel>(), "GetCharacterIndex", "Use UILabel.GetCharacterAtPosition instead"},
        {tressel::ClassOf<XUI::UIFont>(), "size", "Use UIFont.defaultSize instead"},
        {tressel::ClassOf<XUI::UIInput>(), "text", "Use UIInput.value instead"},
        {tressel::ClassOf<XUI::UIInput>(), "selected", "Use UIInput.isSelected instead"},
        {tressel::ClassOf<XUI::UIPanel>(), "clipRange", "Use 'finalClipRegion' or 'baseClipRegion' instead"},
        {tressel::ClassOf<XUI::UIPanel>(), "clipsChildren", "Use 'hasClipping' or 'hasCumulativeClipping' instead"},
        {tressel::ClassOf<XUI::UISprite>(), "fillCenter", "Use 'centerType' instead"},
        // Their current replacements carry none.
        {tressel::ClassOf<XUI::UISlider>(), "value", "<none>"},
        {tressel::ClassOf<XUI::UIToggle>(), "value", "<none>"},
        {tressel::ClassOf<XUI::UICamera>(), "pointerRay", "<none>"},
        {tressel::ClassOf<UI::RaycasterBase>(), "sortOrderPriority", "<none>"},
        {tressel::ClassOf<UI::EventSystem>(), "currentSelectedGameObject", "<none>"},
        {tressel::ClassOf<UI::StandaloneInputModule>(), nullptr, "<none>"},
        {tressel::ClassOf<MovraEngine::Mesh>(), "SetTriangles", "<none>"},
        {tressel::ClassOf<XUI::UILabel>(), "GetCharacterAtPosition", "<none>"},
        {tressel::ClassOf<XUI::TweenAlpha>(), "value", "<none>"},
        {tressel::ClassOf<XUI::UITweener>(), "Play(System.Boolean)", "<none>"},
    };
    // Wrong texts are reported without stopping, so one run lists every row that differs; only a
    // null class or a fatal failure ends the loop early.
    for (const Mark& mark : marks)
    {
        // This has to come before the label, which reads the class name. The message names the
        // member, or "(class)" when the row has none, because a null pointer must not be streamed
        // as text.
        ASSERT_NE(mark.owner, nullptr) << (mark.member ? mark.member : "(class)");
        // The label is class and member joined by a dot, such as "UISlider.value" for a class
        // named UISlider. A class row ends in the bare dot.
        const std::string label = mark.owner->name + "." + (mark.member ? mark.member : "");
        EXPECT_EQ(MarkText(mark.owner, mark.member), mark.text) << label;
        // The registered methods (a property's accessors) carry the attribute's class too.
        if (mark.member != nullptr && std::string(mark.text) != "<none>" && !std::strchr(mark.member, '('))
        {
            const std::string name = mark.member;
            // Counts the matching methods, so that a search finding none can be told from one in
            // which all were marked.
            int marked = 0;
            // A property appears here only through its accessors: "state" is matched by get_state
            // or set_state, while a method such as "ParseColor" is matched by its own name. The
            // search does not stop at the first hit, so both accessors, and every overload of a
            // method name, must carry the attribute.
            for (const tressel::Method& method : mark.owner->methods)
                if (method.name == name || method.name == "get_" + name || method.name == "set_" + name)
                {
                    // Only the presence of the attribute is asked for here; its text was compared
                    // above. The method's name is added to the message because one label can cover
                    // a getter and a setter.
                    EXPECT_TRUE(tressel::MethodHasAttribute(&method, tressel::ClassOf<tressel::ObsoleteAttribute>()))
                        << label << " " << method.name;
                    ++marked;
                }
            // Without this check, a name that matches no registered method would pass in silence,
            // as the loop would have tested nothing.
            EXPECT_GT(marked, 0) << label;
        }
    }
}
