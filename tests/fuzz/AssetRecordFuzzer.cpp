// Bytes as the stored record of one of the visible client's asset classes, read as the player
// reads an object from a file: VirtualRead, then CheckConsistency and OnAfterLoad (uploads and
// shader compilation go to an OpenGL ES 3 device on Mesa). The first byte chooses the class,
// the second whether the object is woken as an asset (1) or from a level (3); the rest is the
// record. The object is then destroyed, as unloading does.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Logging.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Cubemap.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/Objects/Texture3D.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "base/ThreadId.h"
#include "platform/gles/GlesPlatform.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
const int kClasses[] = {Texture2D::kClassId,          Cubemap::kClassId,           Texture3D::kClassId,
                        Sprite::kClassId,             Shader::kClassId,            Material::kClassId,
                        Mesh::kClassId,               ProceduralMaterial::kClassId, ProceduralTexture::kClassId,
                        ProctexArchive::kClassId};
constexpr size_t kRecordClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

int Quiet(int, const char*, va_list)
{
    return 0;
}

gles::Context* g_Context = nullptr;

bool Start()
{
    SetConsoleOutputHook(Quiet);
    SetMainThreadId(CurrentThreadId());
    std::string error;
    if (!gles::OpenDisplay(error) || (g_Context = gles::CreateContext(3, 0, 0, error)) == nullptr ||
        !gles::MakeCurrent(g_Context))
    {
        std::fprintf(stderr, "fuzz: Mesa's EGL display with an OpenGL ES 3 context is needed: %s\n", error.c_str());
        std::abort();
    }
    GetShellServicesGLES2().setUpContext = [] { return g_Context != nullptr && gles::MakeCurrent(g_Context); };
    SetProgramBinaryCacheFolder(fuzzsupport::ScratchFolder() + "/");
    RegisterGfxDeviceGLES30();
    GfxDevice* device = CreateRealGfxDevice(kGfxRendererOpenGLES30, false);
    if (device == nullptr)
    {
        std::fprintf(stderr, "fuzz: no OpenGL ES 3 device\n");
        std::abort();
    }
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    StartClassSystem([] {
        RegisterTextureClasses();
        RegisterShaderAssetClasses();
        RegisterMaterialClass();
        RegisterMeshClass();
        ProctexArchive::RegisterClass();
    });
    // Objects that resolve references on waking ask the persistent manager.
    static PathNamePersistentManager manager(0, 2);
    SetPersistentManager(&manager);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = Start();
    (void)started;
    if (size < 2)
        return 0;
    const int classId = kClasses[data[0] % kRecordClassCount];
    const int mode = (data[1] & 1) != 0 ? 3 : 1;
    Object* object = ProduceObject(classId, 0, 40, kCreateObjectDefault);
    if (object == nullptr)
        __builtin_trap();
    MemoryCacheReader source(data + 2, size - 2);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, size - 2);
    object->VirtualRead(transfer);
    transfer.GetReader().End();
    object->CheckConsistency();
    object->OnAfterLoad(mode);
    DestroyObjectNoChecks(object);
    return 0;
}
