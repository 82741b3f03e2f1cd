#pragma once
// The small components every drawn part of a rich-text view carries: the drawn-item record
// that sends a released part back to its pool, the link target and argument bases, the
// link highlights, the click relay and the scripts' link handler.
#include <cstdint>

#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace MarkupEngine
{
class StyleScope;
}

namespace XUI
{
struct UISpriteAnimation;

struct RichDrawnItem : MovraEngine::MovraBehaviour
{
    enum Kind : int32_t
    {
        PlainLabel = 0,
        LinkLabel = 1,
        PlainSprite = 2,
        LinkSprite = 3,
    };
    // A component added from a link's second part, destroyed when the part is released.
    MovraEngine::Component* scriptComponent;
    UISpriteAnimation* spriteAnimation;
    int32_t kind;
};

struct RichLinkTarget : MovraEngine::MovraBehaviour
{
    tressel::String* target;
    // The style scope in force where the link's text stood (null for images); it belongs to
    // the document's layout, so it holds while the part shows the layout it was drawn from.
    const MarkupEngine::StyleScope* owner;

    tressel::String* get_target() { return target; }
    void set_target(tressel::String* value) { target = value; }
};

// Hands the link's target text to the scripts when the link is clicked: the Lua global
// kRichLinkLuaFunction is called with the target and the clicked object's name.
struct RichLinkHandler : RichLinkTarget
{
    void OnClick();
};

struct RichArgumentBehaviour : MovraEngine::MovraBehaviour
{
    tressel::Object* argument;
};

// What the link highlights hold; the builders set them, drawing with them is left to the
// highlight itself.
struct RichLabelLinkHighlight : MovraEngine::MovraBehaviour
{
    GrowList<MovraEngine::GameObject*>* group;
    MovraEngine::Color highlightColor;
    MovraEngine::Color normalColor;
    bool highlighted;
};

struct RichSpriteLinkHighlight : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* target;
    MovraEngine::Color highlightColor;
    MovraEngine::Color normalColor;
    bool highlighted;
};

// Sends its message, with the clicked object as argument, to its target when clicked.
struct RichClickRelay : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* target;
    tressel::String* messageName;

    void OnClick();
};

inline constexpr const char* kRichLinkLuaFunction = "OnRichTextLink";
inline constexpr const char* kRichLinkNoTargetWarning = "A rich-text link was clicked without a link target: ";
} // namespace XUI
