#include "tests/game/ui-widgets/WidgetsEngine.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "base/AddressSanitizer.h"
#include "base/ThreadId.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/WidgetsImage.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

// The legacy animation classes (Runtime/Animation), declared here to keep the engine's
// object headers out of this unit.
void RegisterAnimationClasses();

#if MOVRA_ADDRESS_SANITIZER
// The driver's code generator keeps a 24-byte thread-local block that glibc allocates with
// malloc the first time the main thread compiles a shader. This toolchain's AddressSanitizer
// takes a heap block starting 16 bytes into a page for an old glibc's TLS layout and records
// the range from the 16 bytes before it, the allocator's own chunk header: the leak check at
// exit then scans a bogus range and fails ("Tracer caught signal 11") whenever the heap
// happens to put the block there, which depends on everything the process allocated first.
// With 32-byte redzones, a block of up to 32 bytes starts 32 bytes into a 64-byte slot and
// is never read that way.
extern "C" __attribute__((no_sanitize_address)) const char* __asan_default_options()
{
    return "redzone=32";
}
#endif

namespace WidgetTests
{
bool StartWidgetsEngine(std::string& error)
{
    SetMainThreadId(CurrentThreadId());
    StartClassSystemForTests(
        []
        {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterQualitySettingsClass();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
            RegisterTextureClasses();
            RegisterCameraRenderingClasses();
            PhysicsModule::RegisterClasses();
            Physics2DModule::RegisterClasses();
            RegisterInputManagerClass();
            RegisterAnimationClasses();
            // Audio sources, for the volume tween.
            AudioModule::Register();
        });
    // The layer names the player registers at start-up: the UI rig goes on "UI".
    ResetTagsAndLayers();
    InstallCameraRendering();
    // The value types' registrations live in a library nothing else references by symbol:
    // a shared-library link drops it unless start-up calls in, as the player does.
    MovraEngine::RegisterMovraEngineMaths();
    MovraEngine::RegisterMovraEngineScripting();
    MovraEngine::RegisterMovraEngineRendering();
    XUI::RegisterToolkitClasses();
    XUI::RegisterWidgetClasses();
    MovraEngine::LinkAnimationApi();
    AnimationBindings::LinkAnimationBindings();
    RegisterBehaviourBindings();
    RegisterMathsBindings();
    RegisterEngineBindings();
    RegisterInputBindings();
    RegisterWWWBindings();
    RegisterRenderingBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
    manager->OnAfterLoad(0);
    SetManagerInTable(kDelayedCallManager,
                      ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
    Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
    time->SetDefaultValues();
    SetManagerInTable(kTimeManager, time);
    Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
    quality->SetDefaultValues();
    SetManagerInTable(kQualitySettings, quality);
    if (!prismel_device::Start(3, error))
    {
        error = "OpenGL ES 3 device on Mesa could not start: " + error;
        return false;
    }
    ::Shader* errorShader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
    if (errorShader == nullptr)
    {
        error = "no shader class";
        return false;
    }
    errorShader->SetScript(ShaderFileText("Internal-ErrorShader.shader"), true);
    ::Shader::InstallErrorShader(errorShader);
    SetManagerInTable(kScriptMapper, ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
    return true;
}


std::string ShaderFileText(const char* file)
{
    std::ifstream in(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MovraEngine::Shader* RegisterShaderText(const std::string& text)
{
    ::Shader* shader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
    if (shader == nullptr)
        return nullptr;
    shader->SetScript(text, true);
    if (ScriptMapper* mapper = GetScriptMapper())
        mapper->AddShader(shader, shader->GetName());
    return MovraEngine::Shader::Find(tressel::NewString(shader->GetName()));
}
} // namespace WidgetTests
