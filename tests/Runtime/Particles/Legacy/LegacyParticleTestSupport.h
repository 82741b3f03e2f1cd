// Shared pieces of the older particle components' suites: game objects holding an emitter and
// its partners, frames with a chosen delta time, and stored-form round trips.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Particles/Legacy/LegacyParticleClasses.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace LegacyParticleTests
{
class LegacyParticleTest : public MeshSceneTests::MeshSceneTest
{
protected:
    void SetUp() override
    {
        MeshSceneTest::SetUp();
        ParticleEmitter::ReseedEmitterGenerators();
        ParticleEmitter::ReseedAnimatorGenerator();
    }

    // A game object with a transform and the named components, in order.
    GameObject* MakeHolder(std::initializer_list<const char*> components, const char* name = "Legacy")
    {
        GameObject* holder = Track(CreateGameObject(name, "Transform", nullptr));
        for (const char* component : components)
        {
            std::string error;
            EXPECT_NE(AddComponentByClassName(*holder, component, &error), nullptr) << component << ": " << error;
        }
        return holder;
    }
    template <class T>
    static T* Get(GameObject* holder)
    {
        return dynamic_cast<T*>(holder->FindComponentDerived(T::kClassId));
    }
    static Transform* TransformOf(GameObject* holder) { return dynamic_cast<Transform*>(holder->GetTransform()); }

    // An ellipsoid emitter of zero size: particles start on the emitter's path.
    EllipsoidParticleEmitter* PointEmitter(GameObject** holderOut = nullptr,
                                           std::initializer_list<const char*> partners = {})
    {
        GameObject* holder = MakeHolder({"EllipsoidParticleEmitter"});
        for (const char* component : partners)
        {
            std::string error;
            EXPECT_NE(AddComponentByClassName(*holder, component, &error), nullptr) << component << ": " << error;
        }
        if (holderOut != nullptr)
            *holderOut = holder;
        auto* emitter = Get<EllipsoidParticleEmitter>(holder);
        emitter->m_Ellipsoid = Vector3f(0, 0, 0);
        return emitter;
    }

    static MemoryStreamBytes Store(Object& object)
    {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0);
        write.GetWriter().InitWrite(sink);
        object.VirtualWrite(write);
        write.GetWriter().Finish();
        return bytes;
    }
    static bool Load(Object& object, const MemoryStreamBytes& bytes)
    {
        MemoryCacheReader source(bytes);
        BinaryReadTransfer read(0);
        read.GetReader().InitRead(source, 0, bytes.size());
        object.VirtualRead(read);
        const bool ok = !read.GetReader().IsOutOfRange();
        read.GetReader().End();
        return ok;
    }
};
} // namespace LegacyParticleTests
