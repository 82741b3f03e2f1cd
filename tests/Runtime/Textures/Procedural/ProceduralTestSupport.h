#pragma once
// Shared by the procedural suites: the object system with the material, texture and procedural
// classes, the Mesa device, the processing system, a cache folder of the test's own, and
// procedural materials made from a small bricks package of the stand-in kit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/Web/DiskCache.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "Runtime/Textures/Procedural/ProctexSystem.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace proctex_test
{
// Graph "Bricks": colour (11), mortar width (12), output size (13), seed (14), time (15);
// one bricks output (21) and one gradient output (22) tinted by the colour.
inline const char* BricksPackage()
{
    return "proctex-package 1\n"
           "graph Bricks\n"
           "input 11 color 3 0.6 0.2 0.1 1\n"
           "input 12 mortar 0 6 0 0 0\n"
           "input 13 $outputsize 8 4 4 0 0\n"
           "input 14 $randomseed 4 0 0 0 0\n"
           "input 15 $time 0 0 0 0 0\n"
           "output 21 bricks color mortar\n"
           "output 22 gradient color -\n"
           "end\n";
}

// Holds a lock on a thread of its own while it lives, so that the test thread takes no lock
// order of its own with it (the worker is kept out of a pack step this way).
class HeldLock
{
public:
    explicit HeldLock(Mutex& mutex)
        : m_Thread([this, &mutex] {
              mutex.Lock();
              m_Held = true;
              while (!m_Release.load())
                  std::this_thread::yield();
              mutex.Unlock();
          })
    {
        while (!m_Held.load())
            std::this_thread::yield();
    }
    ~HeldLock()
    {
        m_Release = true;
        m_Thread.join();
    }

private:
    std::atomic<bool> m_Held{false}, m_Release{false};
    std::thread m_Thread;
};

struct Messages
{
    std::vector<std::string> errors, warnings;
    static Messages& Get()
    {
        static Messages messages;
        return messages;
    }
    static void Hook(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
    {
        if (mode & kLogModeError)
            Get().errors.push_back(message);
        else if (mode & kLogModeWarning)
            Get().warnings.push_back(message);
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& line : errors)
            n += line.find(text) != std::string::npos;
        for (const std::string& line : warnings)
            n += line.find(text) != std::string::npos;
        return n;
    }
};

// Starts the class system and the device once; each test gets a fresh processing system and
// cache folder, and its objects are destroyed after it.
class ProceduralTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            StartClassSystemForTests([] {
                RegisterMaterialClass();
                RegisterTextureClasses();
                ProctexArchive::RegisterClass();
            });
            SetMainThreadId(CurrentThreadId());
            char folder[] = "/tmp/movra-proctex-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            CacheRoot() = folder;
            SetCachingRoot(CacheRoot());
        }
        ASSERT_NE(gles3_test::Device(), nullptr);
        // Every test starts with an empty cache.
        const std::string shared = CacheRoot() + "/Shared";
        std::set<std::string> entries;
        ListDirectory(shared, entries);
        for (const std::string& entry : entries)
            if (IsDirectoryAtPath(entry))
                DeleteFileOrDirectory(entry);
        Messages::Get() = Messages();
        SetLogPreprocessHook(&Messages::Hook);
        ProctexSystem::CreateGlobal();
        ASSERT_NE(GetProctexSystem(), nullptr);
    }
    void TearDown() override
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = FindObjectByInstanceId(*it))
                DestroyObjectNoChecks(object);
        ProctexSystem::DestroyGlobal();
        KitSetSimulatedMemoryUse(0);
        SetLogPreprocessHook(nullptr);
    }
    static std::string& CacheRoot()
    {
        static std::string root;
        return root;
    }
    ProctexSystem& System() { return *GetProctexSystem(); }
    const Messages& Logged() { return Messages::Get(); }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObject(T::kClassId, 0, 40, kCreateObjectDefault));
        if (object != nullptr)
            m_Made.push_back(object->GetInstanceID());
        return object;
    }

    ProctexArchive* MakeArchive(const std::string& package = BricksPackage())
    {
        ProctexArchive* archive = Make<ProctexArchive>();
        archive->GetPackageData().assign(package.begin(), package.end());
        return archive;
    }

    ProceduralTexture* MakeOutput(uint32_t packageUid, int format = 1)
    {
        ProceduralTexture* texture = Make<ProceduralTexture>();
        texture->m_ProctexTextureUID = (static_cast<uint64_t>(packageUid) << 32) | packageUid;
        texture->m_Format = format;
        texture->m_Mipmaps = 0;
        texture->UpdateTextureFormat();
        return texture;
    }

    static ProctexInput Input(const char* name, int internalType, uint32_t uid, std::vector<float> values,
                              std::set<uint32_t> altered = {21, 22})
    {
        ProctexInput input;
        input.name = name;
        input.type = internalType == 3 ? 3 : 0;
        input.internalType = internalType;
        input.internalIdentifier = uid;
        for (size_t i = 0; i < values.size() && i < 4; ++i)
            input.value.scalar[i] = values[i];
        input.alteredTexturesUID.uids = altered;
        input.flags = ProctexInput::kFlagDirty;
        return input;
    }

    // A material of graph "Bricks" with both outputs (or only the bricks one), resolved and not
    // queued; outputs 16 x 16 unless the size is given.
    ProceduralMaterial* MakeMaterial(ProctexArchive* archive, int behaviour = 1, bool bothOutputs = true,
                                     std::vector<float> size = {4, 4})
    {
        ProceduralMaterial* material = Make<ProceduralMaterial>();
        material->SetName("Bricks");
        material->m_ProctexPackage = PPtr<ProctexArchive>(archive);
        material->m_PrototypeName = "Bricks";
        material->m_LoadingBehavior = behaviour;
        material->m_Textures.push_back(PPtr<ProceduralTexture>(MakeOutput(21)));
        if (bothOutputs)
            material->m_Textures.push_back(PPtr<ProceduralTexture>(MakeOutput(22)));
        material->m_Inputs.push_back(Input("color", 3, 11, {0.6f, 0.2f, 0.1f, 1}));
        material->m_Inputs.push_back(Input("mortar", 0, 12, {6}));
        material->m_Inputs.push_back(Input("$outputsize", 8, 13, size));
        material->m_Inputs.push_back(Input("$randomseed", 4, 14, {0}));
        material->m_Inputs.push_back(Input("$time", 0, 15, {0}));
        for (int i = 0; i < 16; ++i)
            material->m_Hash.bytes[i] = static_cast<unsigned char>(i * 17 + 1);
        material->ResolveReferences(false);
        return material;
    }

    // Frames on the main thread until the system has nothing of this generation left.
    void RunUntilProcessed() { System().WaitUntilProcessed(nullptr); }

    std::vector<int32_t> m_Made;
};
}
