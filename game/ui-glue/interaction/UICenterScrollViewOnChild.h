#pragma once
// Makes a clipped scroll view settle on one item: after every drag of the view (or of one of
// its bars) the child nearest the panel's centre, corrected for momentum, is sprung to the
// centre; with a paging threshold a long enough drag moves to the neighbour instead. A click
// on an item centres it, through the centring component above or by springing the panel.
#include <cstdint>

#include "game/ui-widgets/springs/Springs.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
struct UIScrollView;

struct UICenterScrollViewOnChild : MovraEngine::MovraBehaviour
{
    // (GameObject centred, or null); called after every centring attempt.
    struct CenteredObjectCallback : tressel::MulticastDelegate
    {
    };

    // Text of the warning when no scroll view is above (type names around it).
    static constexpr const char* kNoScrollViewText = " needs a ";
    static constexpr const char* kNoScrollViewTail = " on the same object or above it";

    float springStrength;
    float nextPageThreshold;
    SpringPanel::OnFinished* onFinished;
    CenteredObjectCallback* onCenter;
    UIScrollView* scrollView;
    MovraEngine::GameObject* centeredObject;

    void Ctor();
    MovraEngine::GameObject* get_centeredObject() { return centeredObject; }
    void CenterOn(MovraEngine::Transform* target);
    void Recenter();
    void CenterOnPoint(MovraEngine::Transform* target, MovraEngine::Vector3 panelCentre);
    void Start() { Recenter(); }
    void OnValidate();
    void OnDragFinished();
};

struct UICenterScrollViewOnClick : MovraEngine::MovraBehaviour
{
    // The spring strength of a click centred without a centring component.
    static constexpr float kClickSpringStrength = 6.0f;
    void OnClick();
};

namespace detail
{
void LinkUICenterScrollViewOnChild();
void AddUICenterScrollViewOnChildLua();
}
} // namespace XUI
