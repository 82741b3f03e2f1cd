/*
 * Lets a sequence wait for a toolkit tween and report to Lua as other Lua nodes do. Awake finds
 * the tween, remembers its rate and freezes it; TweenEnter gives the rate back and starts it;
 * TweenUpdate finishes the node once the tween has switched itself off. The sequence reaches these
 * functions through kTweenOps, which Construct installs. Awake therefore has to run before the
 * node enters, as savedRate is filled there.
 */
#include "game/systems/widgets/LuaTweenNode.h"

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"

namespace Game
{
namespace tween_node
{
using MovraEngine::Object;

bool Alive(Object* object) { return object != nullptr && Object::IsAlive(object); }

// Returns whether the tween is of type T, not whether the transform is usable: a null transform is
// stored as well.
template <class T> bool SetTweenTransform(XUI::UITweener* tweener, MovraEngine::Transform* transform)
{
    T* tween = MovraEngine::AsInstance<T>(tweener);
    if (tween == nullptr)
        return false;
    tween->transform = transform;
    return true;
}

const char* TweenName(SequenceNodeBase*) { return "LuaTweenNode"; }
void TweenPush(SequenceNodeBase* node, lua_State* L) { LuaMarshal::PushManaged(L, node, "LuaTweenNode"); }
// Expects the table to fill on top of the stack and leaves it there; after the string is pushed
// the table sits at -2. A null text is written as an empty string.
void TweenFill(SequenceNodeBase* node, lua_State* L)
{
    tressel::String* text = static_cast<LuaTweenNode*>(node)->text;
    const std::string utf8 = text != nullptr ? tressel::StringToUtf8(text) : std::string();
    ::lua_pushlstring(L, utf8.data(), utf8.size());
    ::lua_setfield(L, -2, "text");
}
void TweenEnter(SequenceNodeBase* node)
{
    auto* self = static_cast<LuaTweenNode*>(node);
    // A node without a living tween still enters, and its first update finishes it.
    if (Alive(self->tweener))
    {
        self->tweener->set_amountPerDelta(self->savedRate);
        self->tweener->set_enabled(true);
    }
    LuaNode::LuaEnter(node);
}
void TweenUpdate(SequenceNodeBase* node, float)
{
    auto* self = static_cast<LuaTweenNode*>(node);
    // The tween's enabled flag serves as its end signal, so disabling the tween from elsewhere
    // ends the node too.
    if (!Alive(self->tweener) || !self->tweener->get_enabled())
        self->Finish();
}
bool TweenFinished(SequenceNodeBase* node) { return node->state == SequenceNodeBase::kFinished; }
// Positional, in the member order of SequenceNodeOps; the finish entry is LuaNode's own.
const SequenceNodeOps kTweenOps{&TweenEnter, &TweenUpdate, &LuaNode::LuaFinish, &TweenFinished,
                                &TweenName,  &TweenPush,   &TweenFill};

tressel::ClassDef<LuaTweenNode, LuaNode> s_LuaTweenNode(
    "Game.dll", "Game", "LuaTweenNode", [](tressel::ClassBuilder<LuaTweenNode>& c) {
        c.Field("text", &LuaTweenNode::text);
        c.Field("tweener", &LuaTweenNode::tweener);
        c.Field("savedRate", &LuaTweenNode::savedRate, tressel::kFieldPrivate);
        c.Method<&LuaTweenNode::Construct>(".ctor");
        c.Method<&LuaTweenNode::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&LuaTweenNode::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&LuaTweenNode::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&LuaTweenNode::SetTarget>("SetTarget");
    });
} // namespace tween_node

void LuaTweenNode::Construct()
{
    LuaNode::Construct();
    // Must follow the base Construct, so that this table is the one left in place.
    ops = &tween_node::kTweenOps;
}

void LuaTweenNode::Awake()
{
    // A tween already assigned to the field is kept; the object is searched only when there is
    // none.
    if (!tween_node::Alive(tweener))
        tweener = get_gameObject()->GetComponent<XUI::UITweener>();
    if (!tween_node::Alive(tweener))
        return;
    // The rate has to be saved before it is zeroed, or entering would restore 0 and the tween
    // would never move.
    savedRate = tweener->get_amountPerDelta();
    tweener->set_amountPerDelta(0.0f);
}

void LuaTweenNode::SetTarget(MovraEngine::GameObject* target)
{
    if (!tween_node::Alive(tweener))
        return;
    MovraEngine::Transform* transform = tween_node::Alive(target) ? target->get_transform() : nullptr;
    // The tries stop at the first type that matches. A tween of none of the four types is left as
    // it is, and a dead or null target clears the transform.
    if (!tween_node::SetTweenTransform<XUI::TweenPosition>(tweener, transform) &&
        !tween_node::SetTweenTransform<XUI::TweenRotation>(tweener, transform) &&
        !tween_node::SetTweenTransform<XUI::TweenScale>(tweener, transform))
        tween_node::SetTweenTransform<XUI::TweenTransform>(tweener, transform);
}

void AddTweenNodeBindings()
{
    // The check makes repeated calls harmless to an existing binding.
    if (!LuaWrapRegistry::IsBound("LuaTweenNode"))
        LuaClass<LuaTweenNode>("LuaTweenNode").Base("SequenceNode").Method<&LuaTweenNode::SetTarget>("SetTarget").Commit();
}

void LinkLuaTweenNode() {}
} // namespace Game
