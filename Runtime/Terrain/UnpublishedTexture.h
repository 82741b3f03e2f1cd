#pragma once
// Textures a terrain's after-load step makes on the loading thread (the detail atlas, the base
// map). Producing with identifier 0 would enter them in the instance-ID map at once, where the
// main thread finds, walks and may unload objects while the loading thread still writes their
// pixels: they take an identifier but stay out of the map until the main thread publishes them.
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Objects/Texture2D.h"

inline Texture2D* ProduceUnpublishedTexture(MemoryLabel label)
{
    LockObjectMap();
    const int32_t id = Object::TakeNextRuntimeInstanceId();
    UnlockObjectMap();
    Object* object = ProduceObject(Texture2D::kClassId, id, label, kCreateObjectNoRegistration);
    auto* texture = dynamic_cast<Texture2D*>(object);
    if (texture == nullptr && object != nullptr)
        DestroyObjectNoChecks(object);
    return texture;
}

// Main thread: enters the texture in the instance-ID map unless it is there already.
inline void PublishTexture(Texture2D* texture)
{
    if (texture->GetInstanceID() == 0)
    {
        Object::AllocateInstanceId(texture);
        return;
    }
    LockObjectMap();
    if (FindObjectByInstanceId(texture->GetInstanceID()) != texture)
        Object::RegisterInstanceId(texture);
    UnlockObjectMap();
}
