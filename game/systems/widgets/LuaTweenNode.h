#pragma once
// A Lua-reporting sequence node over a toolkit tween on its object: held still (rate 0) from
// waking until the node enters, then played; the node finishes when the tween has ended.
#include "game/systems/sequences/LuaSequence.h"

namespace XUI
{
struct UITweener;
}

namespace Game
{
struct LuaTweenNode : LuaNode
{
    tressel::String* text;
    XUI::UITweener* tweener;
    float savedRate;

    void Construct();
    void Awake();
    // Registered here too: a class that registers its own Awake gets only the messages it names.
    void Start() { SequenceNodeBase::Start(); }
    void Update() { SequenceNodeBase::Update(); }
    // The moved transform of a position, rotation, scale or transform tween.
    void SetTarget(MovraEngine::GameObject* target);
};

// Lua reaches the target setter (after the sequence classes are bound).
void AddTweenNodeBindings();
void LinkLuaTweenNode();
} // namespace Game
