/*
 * Answers name, path and component queries over a game object's subtree, and applies layer and
 * renderer changes to it. Descent goes through ChildCount and ChildAt, so an object without a
 * transform simply counts as having no children. Searches test a child before what lies below it
 * and stop at the first hit, while the collecting calls fill a list. No state is kept between
 * calls.
 */
#include "game/lua/LuaSceneLookups.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ComponentSearch.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"

namespace Game::LuaMarshal
{
namespace
{
// Bare type names are first looked for among the game's own script classes.
constexpr const char* kGameScriptsAssembly = "Game";

Transform* TransformOf(GameObject* go)
{
    tressel::CheckNotNull(go);
    return GetTransformOf(go);
}

int ChildCount(GameObject* go)
{
    Transform* t = TransformOf(go);
    return t != nullptr ? t->GetChildCount() : 0;
}

// Expects an index below ChildCount of the same object: that count is 0 without a transform, so
// the loops here never reach the dereference with a null one. The result may be null, and the
// callers skip it.
GameObject* ChildAt(GameObject* go, int index)
{
    Transform* child = TransformOf(go)->GetChild(index);
    return child != nullptr ? child->GetGameObject() : nullptr;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // The platform's culture is the invariant one, whose prefix test is the ordinal one.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Depth first: with children A and X, where A also has a child X, a recursive search for X returns
// the one under A. The start object itself is not tested.
template <class Match>
GameObject* Walk(GameObject* go, bool recursive, const Match& match)
{
    for (int i = 0; i < ChildCount(go); ++i)
    {
        GameObject* child = ChildAt(go, i);
        if (child == nullptr)
            continue;
        if (match(child))
            return child;
        if (recursive)
            if (GameObject* found = Walk(child, true, match))
                return found;
    }
    return nullptr;
}

// "Door" is tried as "Door, Game" and then as "Door"; a name with a comma already names its
// assembly and skips the first try.
ComponentSearchKey SearchKeyOfTypeName(const std::string& typeName)
{
    tressel::Class* klass = nullptr;
    if (typeName.find(',') == std::string::npos)
        klass = tressel::FindClassByTypeName((typeName + ", " + kGameScriptsAssembly).c_str());
    if (klass == nullptr)
        klass = tressel::FindClassByTypeName(typeName.c_str());
    // A name of no type fails as the engine's search fails for a null type.
    if (klass == nullptr)
        ScriptApi::RaiseArgumentException("Type cannot be null.");
    return ClassifySearchType(klass);
}

// An inactive object does not end the descent; includeInactive is only handed on to
// MatchComponents for each object.
void MatchInChildren(GameObject* go, const ComponentSearchKey& key, bool includeInactive, std::vector<Component*>& out)
{
    MatchComponents(*go, key, includeInactive, false, out);
    for (int i = 0; i < ChildCount(go); ++i)
        if (GameObject* child = ChildAt(go, i))
            MatchInChildren(child, key, includeInactive, out);
}

void CollectOwn(GameObject* go, int classId, std::vector<Component*>& out)
{
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* c = go->GetComponentAtIndex(i);
        if (c != nullptr && IsDerivedFrom(c->GetClassID(), classId))
            out.push_back(c);
    }
}

// Unlike MatchInChildren, an inactive object cuts off its whole branch when includeInactive is
// false.
void CollectInChildren(GameObject* go, int classId, bool includeInactive, std::vector<Component*>& out)
{
    if (!includeInactive && !go->IsActive())
        return;
    CollectOwn(go, classId, out);
    for (int i = 0; i < ChildCount(go); ++i)
        if (GameObject* child = ChildAt(go, i))
            CollectInChildren(child, classId, includeInactive, out);
}
} // namespace

GameObject* FindChild(GameObject* go, const std::string& name, bool recursive)
{
    Transform* t = TransformOf(go);
    // "." and ".." are answered before the walk, so children with those names cannot be found. For
    // a root object ".." gives null.
    if (name == ".")
        return go;
    if (name == "..")
    {
        Transform* parent = t != nullptr ? t->GetParent() : nullptr;
        return parent != nullptr ? parent->GetGameObject() : nullptr;
    }
    return Walk(go, recursive, [&](GameObject* child) { return name == child->GetName(); });
}

GameObject* FindChildByPrefix(GameObject* go, const std::string& prefix, bool recursive)
{
    TransformOf(go);
    return Walk(go, recursive, [&](GameObject* child) { return StartsWith(child->GetName(), prefix); });
}

// Segments before the last must be direct children, while the last is searched at any depth: "a/b"
// takes a directly under go, then the first b anywhere below it. "../b" starts from the parent. An
// empty segment before a slash, as in "/a" or "a//b", gives null.
GameObject* FindChildByPath(GameObject* go, const std::string& path)
{
    std::string rest = path;
    for (;;)
    {
        size_t slash = rest.find('/');
        if (slash == 0)
            return nullptr;
        if (slash == std::string::npos)
            break;
        go = FindChild(go, rest.substr(0, slash), false);
        if (go == nullptr)
            return nullptr;
        rest = rest.substr(slash + 1);
    }
    return FindChild(go, rest, true);
}

Component* FindComponentByName(GameObject* go, const std::string& typeName)
{
    tressel::CheckNotNull(go);
    // The engine's name lookup knows native classes and script classes alike.
    if (::Object* own = ScriptApi::GetCachedNativePtr(GetComponentByName(*go, typeName.c_str())))
        if (Component* component = dynamic_cast<Component*>(own))
            return component;
    // Also reached when the lookup's hit has no native object or is not a Component, so such a hit
    // does not end the search.
    for (int i = 0; i < ChildCount(go); ++i)
        if (GameObject* child = ChildAt(go, i))
            if (Component* found = FindComponentByName(child, typeName))
                return found;
    return nullptr;
}

std::vector<Component*> GetComponentsByTypeName(GameObject* go, const std::string& typeName)
{
    tressel::CheckNotNull(go);
    std::vector<Component*> out;
    MatchComponents(*go, SearchKeyOfTypeName(typeName), true, false, out);
    return out;
}

std::vector<Component*> GetComponentsInChildrenByTypeName(GameObject* go, const std::string& typeName,
                                                          bool includeInactive)
{
    tressel::CheckNotNull(go);
    std::vector<Component*> out;
    MatchInChildren(go, SearchKeyOfTypeName(typeName), includeInactive, out);
    return out;
}

void SetLayer(GameObject* go, int layer, bool recursive)
{
    tressel::CheckNotNull(go);
    go->SetLayer(static_cast<uint32_t>(layer));
    if (!recursive)
        return;
    for (int i = 0; i < ChildCount(go); ++i)
        if (GameObject* child = ChildAt(go, i))
            SetLayer(child, layer, true);
}

void SetRenderersHidden(GameObject* go, bool hidden)
{
    tressel::CheckNotNull(go);
    std::vector<Component*> renderers;
    // Includes classes derived from Renderer. Renderers on or under inactive objects are left out
    // and keep their enabled state.
    CollectInChildren(go, ClassNameToId("Renderer"), false, renderers);
    // A class that only carries a renderer's name and is no engine renderer is skipped.
    for (Component* component : renderers)
        if (auto* renderer = dynamic_cast<::Renderer*>(component))
            renderer->SetEnabled(!hidden);
}
} // namespace Game::LuaMarshal
