/*
 * Copies objects in three steps. CollectAndCloneObjects first produces empty copies and records
 * each source and copy ID pair in a TempRemapTable. CloneObjectImpl then streams each original's
 * state through memory into its copy and redirects the references through that table.
 * AwakeClonedObjects finally wakes the copies, so a caller of CloneObjectImpl or
 * InstantiateObjectNoAwake has to pass the same table on to it. The copies must all be in the
 * table before the first transfer, since a reference to an unrecorded object keeps pointing at the
 * original.
 */
#include "Runtime/Scene/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/BlockMemoryCacheWriter.h"
#include "Runtime/Scene/SceneScriptingHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/LoadAwakeQueue.h"

namespace
{
enum
{
    kCloneComponentClassId = 2,
    kCloneScriptBehaviourClassId = 114,
    kCloneRectTransformClassId = 224,
    kCloneLabelBaseObject = 40,
    kCloneLabelTempAlloc = 79,
    kInstantiateMode = 4,
};

Object* ProduceEmptyCopy(int classId)
{
    return ProduceObject(classId, 0, kCloneLabelBaseObject, kCreateObjectDefault);
}

// Copies the components first and the children by recursion after them, because the children need
// the copied transform to hang from. Null means that the game object itself could not be produced;
// a component or child that fails is left out and the rest goes on.
GameObject* CloneGameObjectHierarchy(GameObject& source, Transform* sourceTransform, TempRemapTable& table)
{
    GameObject* copy = static_cast<GameObject*>(ProduceEmptyCopy(GameObject::kClassId));
    if (copy == nullptr)
        return nullptr;
    table.Insert(source.GetInstanceID(), copy->GetInstanceID());

    const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
    copy->GetComponentList().reserve(static_cast<size_t>(source.GetComponentCount()));
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Component* component = source.GetComponentAtIndex(i);
        if (component == nullptr)
            continue;
        const int classId = source.GetComponentList()[static_cast<size_t>(i)].first;
        // The cast gives null both for a failed production and for a class that is not a
        // component. No pair is recorded then, so references to that component stay on the
        // original.
        Component* componentCopy = dynamic_cast<Component*>(ProduceEmptyCopy(classId));
        if (componentCopy == nullptr)
            continue;
        copy->AddComponentPair(componentCopy);
        table.Insert(component->GetInstanceID(), componentCopy->GetInstanceID());
        // The hook runs here, ahead of the field transfer in CloneObjectImpl, so that the script
        // is in place when the fields are read.
        if (IsDerivedFrom(classId, kCloneScriptBehaviourClassId) && hooks && hooks->cloneScript)
            hooks->cloneScript(component, componentCopy);
    }

    if (sourceTransform == nullptr)
        return copy;
    // This transform was made by the component loop above. If it was skipped there, nothing can
    // hold the children and the subtree is not copied.
    Transform* copyTransform = GetTransformOf(copy);
    if (copyTransform == nullptr)
        return copy;
    Transform::TransformList& children = copyTransform->GetChildrenInternal();
    children.reserve(static_cast<size_t>(sourceTransform->GetChildCount()));
    for (int i = 0; i < sourceTransform->GetChildCount(); ++i)
    {
        Transform* child = sourceTransform->GetChild(i);
        GameObject* childObject = child ? child->GetGameObject() : nullptr;
        if (childObject == nullptr)
            continue;
        GameObject* childCopy = CloneGameObjectHierarchy(*childObject, child, table);
        Transform* childCopyTransform = GetTransformOf(childCopy);
        if (childCopyTransform == nullptr)
            continue;
        // Parent and child links are set by hand in both directions; setting only one would leave
        // the hierarchy inconsistent. Appending in loop order keeps the source's child order.
        childCopyTransform->SetParentInternal(copyTransform);
        children.push_back(childCopyTransform);
    }
    return copy;
}

// A component brings its whole game object along, with the subtree, and its own copy is found
// through the table later. A component without a game object is produced alone, like an object
// outside any hierarchy.
void CollectAndCloneObjects(Object& source, TempRemapTable& table)
{
    table.Reserve(64);
    GameObject* gameObject = nullptr;
    if (IsDerivedFrom(source.GetClassID(), kCloneComponentClassId))
        gameObject = static_cast<Component&>(source).GetGameObject();
    else if (source.GetClassID() == GameObject::kClassId)
        gameObject = static_cast<GameObject*>(&source);

    if (gameObject != nullptr)
    {
        CloneGameObjectHierarchy(*gameObject, GetTransformOf(gameObject), table);
    }
    else if (Object* copy = ProduceEmptyCopy(source.GetClassID()))
    {
        table.Insert(source.GetInstanceID(), copy->GetInstanceID());
        // A script behaviour outside any game object needs its script before its fields arrive.
        const SceneScriptingHooks* hooks = GetSceneScriptingHooks();
        if (IsDerivedFrom(source.GetClassID(), kCloneScriptBehaviourClassId) && hooks && hooks->cloneScript)
            hooks->cloneScript(static_cast<Component*>(&source), static_cast<Component*>(copy));
    }
}

Transform* TransformOfCopy(Object& copy)
{
    if (copy.GetClassID() == GameObject::kClassId)
        return GetTransformOf(static_cast<GameObject*>(&copy));
    if (IsDerivedFrom(copy.GetClassID(), kCloneComponentClassId))
        return GetTransformOf(static_cast<Component&>(copy).GetGameObject());
    return nullptr;
}

// Extends the name the copy already holds, so it runs after the transfer: "Rock" becomes
// "Rock(Clone)", and a clone of that becomes "Rock(Clone)(Clone)".
void AppendCloneSuffix(Object& copy)
{
    copy.SetName((std::string(copy.GetName()) + "(Clone)").c_str());
}
}

TempRemapTable::TempRemapTable() : m_Pairs(STLAllocator<Pair>(kCloneLabelTempAlloc))
{
}

void TempRemapTable::Insert(int32_t source, int32_t copy)
{
    // lower_bound gives the first pair whose source is not smaller, which is also the place that
    // keeps the order: with sources 10 and 30, source 20 goes in at index 1.
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const Pair& pair, int32_t id) { return pair.first < id; });
    if (it != m_Pairs.end() && it->first == source)
        return;
    m_Pairs.insert(it, Pair(source, copy));
}

int32_t TempRemapTable::Find(int32_t source) const
{
    auto it = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source,
                               [](const Pair& pair, int32_t id) { return pair.first < id; });
    return it != m_Pairs.end() && it->first == source ? it->second : 0;
}

// With the single pair 10 to 500, a reference to 10 becomes 500, while a reference to 12 stays 12.
// Objects outside the copied set are therefore shared by original and copy.
int32_t RemapFunctorTempRemapTable::GenerateInstanceID(int32_t instanceID, uint32_t)
{
    const int32_t copy = m_Table.Find(instanceID);
    return copy != 0 ? copy : instanceID;
}

Object* CloneObjectImpl(Object& source, TempRemapTable& table)
{
    CollectAndCloneObjects(source, table);

    BlockMemoryCacheWriter writer(kCloneLabelTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapTransfer remap(kCloningTransferOption, true);
    remap.SetGenerateIDFunctor(&functor);

    // Goes by ascending source ID, not by hierarchy, which works because the copies already exist.
    // Nothing may be inserted into the table meanwhile, as that could invalidate the loop's
    // iterators.
    for (const TempRemapTable::Pair& pair : table.GetPairs())
    {
        Object* original = FindObjectByInstanceId(pair.first);
        Object* copy = FindObjectByInstanceId(pair.second);
        if (original == nullptr || copy == nullptr)
            continue;

        BinaryWriteTransfer write(kCloningTransferOption);
        write.GetWriter().InitWrite(writer);
        original->VirtualWrite(write);
        write.GetWriter().Finish();

        // The block pointers belong to the writer and are reused by the next object's write, so
        // each copy is read within its own iteration, after Finish has settled the length.
        MemoryCacherReadBlocks blocks(writer.GetBlocks(), writer.GetLength(), BlockMemoryCacheWriter::kBlockSize);
        BinaryReadTransfer read(kCloningTransferOption);
        read.GetReader().InitRead(blocks, 0, writer.GetLength());
        copy->VirtualRead(read);
        read.GetReader().End();

        // The fields just read still carry the source's IDs, so remapping has to follow the read.
        copy->VirtualRemapPPtrs(remap);
    }
    return FindObjectByInstanceId(table.Find(source.GetInstanceID()));
}

void AwakeClonedObjects(TempRemapTable& table)
{
    LoadAwakeQueue queue(kCloneLabelTempAlloc);
    for (const TempRemapTable::Pair& pair : table.GetPairs())
    {
        if (Object* copy = FindObjectByInstanceId(pair.second))
        {
            // Runs after the transfer, so that hide flags taken over from the source do not remain
            // on the copy.
            copy->SetHideFlags(0);
            queue.Add(copy);
        }
    }
    // Scripts wake in execution order, as after any load, so a clone's scripts see the same order.
    queue.AwakeInScriptOrder(kInstantiateMode);
    queue.Clear();
}

Object* CloneObject(Object& source)
{
    TempRemapTable table;
    Object* copy = CloneObjectImpl(source, table);
    if (copy != nullptr)
        AppendCloneSuffix(*copy);
    // Waking comes after the renaming, so code that runs on waking sees the final name.
    AwakeClonedObjects(table);
    return copy;
}

// Leaves the copies asleep so that the caller can still change them. The placement applies to the
// transform of the copy's game object, even when the source was a component.
Object* InstantiateObjectNoAwake(Object& source, const Vector3f& position, const Quaternionf& rotation,
                                 TempRemapTable& table)
{
    Object* copy = CloneObjectImpl(source, table);
    if (copy == nullptr)
        return nullptr;
    AppendCloneSuffix(*copy);
    if (Transform* transform = TransformOfCopy(*copy))
    {
        // A rect transform first brings its layout up to date, so the placement below is not
        // overwritten by it later.
        if (transform->GetClassIdOfInstance() == kCloneRectTransformClassId)
            transform->OnAfterLoad(0);
        transform->SetPosition(position);
        transform->SetRotation(rotation);
    }
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    TempRemapTable table;
    Object* copy = InstantiateObjectNoAwake(source, position, rotation, table);
    // Runs after the placement, so woken scripts find the object at its requested position and
    // rotation.
    AwakeClonedObjects(table);
    return copy;
}
