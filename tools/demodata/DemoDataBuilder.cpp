// Builds the demo game's data folder from its text description: every "file" block
// becomes a serialized file of the objects listed in it, with references between
// objects (in the same file or in others) stored as file and path identifiers.
//
// Usage: movra-demodata <description> <output Data folder>
//
// Description lines (blank lines and lines starting with "#" are ignored; values with
// blanks are quoted):
//   file <name>                 starts a serialized file; "builtin" after the name writes
//                               every built-in resource at its local identifier, the
//                               primitive meshes with their geometry
//   include <file>              reads that description (relative to this one's folder) in
//                               place; its game objects name parents in that file only
//   gameobject <name> [parent=<game object>] [components=A,B] [active=0] [id=N] [layer=0..31]
//              [position=x,y,z] [rotation=x,y,z] [scale=x,y,z] [field=value ...]
//                               position, rotation (degrees) and scale are the parent's space
//   <ClassName> [name=<object name>] [id=N] [field=value ...]
// The fields of each kind of object and the further fields of game objects are read by the
// kinds beside this file (DemoKindRegistry.h lists how), each describing its lines at its top.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"
#include "base/PathUtilities.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"
#include "data/demo/scripts/DemoCameras.h"
#include "data/demo/scripts/DemoCanvas.h"
#include "data/demo/scripts/DemoEffects.h"
#include "data/demo/scripts/DemoEngineGraphics.h"
#include "data/demo/scripts/DemoEngineSelectables.h"
#include "data/demo/scripts/DemoParticles.h"
#include "data/demo/scripts/DemoAudio.h"
#include "data/demo/scripts/DemoPhysics.h"
#include "data/demo/scripts/DemoTerrain.h"
#include "data/demo/scripts/DemoPhysics2D.h"
#include "data/demo/scripts/DemoBeacon.h"
#include "data/demo/scripts/DemoNativeViews.h"
#include "data/demo/scripts/DemoDancer.h"
#include "data/demo/scripts/DemoTweens.h"
#include "data/demo/scripts/DemoEngineUI.h"
#include "data/demo/scripts/DemoGui.h"
#include "data/demo/scripts/DemoInspector.h"
#include "data/demo/scripts/DemoMaterials.h"
#include "data/demo/scripts/DemoMeshes.h"
#include "data/demo/scripts/DemoObjects.h"
#include "data/demo/scripts/DemoPrimitives.h"
#include "data/demo/scripts/DemoProctex.h"
#include "data/demo/scripts/DemoScripts.h"
#include "data/demo/scripts/DemoSkin.h"
#include "data/demo/scripts/DemoSprites.h"
#include "data/demo/scripts/DemoText.h"
#include "data/demo/scripts/DemoTextures.h"
#include "data/demo/scripts/DemoWalker.h"
#include "game/app/behaviour/GameMainBehaviour.h"
#include "game/app/voice/behaviour/VoiceMessageBehaviour.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Events/EngineEvents.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Web/WWW.h"
#include "tools/demodata/DemoDataBuilder.h"
#include "tools/ToolCommandLine.h"

constexpr char kUsage[] = "usage: movra-demodata <description> <output Data folder>\n";

namespace
{
// What the engine prints while the builder runs (scripts wake as they are attached, and call
// into engine parts the builder does not link) goes to a log beside the output folder, not
// to the terminal: it named every missing binding once per script, hiding the builder's own
// messages.
FILE* g_EngineLog = nullptr;

int WriteEngineOutputToLog(int, const char* format, va_list args)
{
    if (g_EngineLog != nullptr)
        vfprintf(g_EngineLog, format, args);
    return 0;
}
}

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-demodata", kUsage); status >= 0)
        return status;
    if (argc == 1)
    {
        fputs(kUsage, stderr);
        return 2;
    }
    if (argc != 3)
        return movra::tools::RefuseCommandLine("movra-demodata", "takes <description> <output Data folder>, not " +
                                                                     std::to_string(argc - 1) + " argument" +
                                                                     (argc == 2 ? "" : "s"));
    // An unreadable description is named before the engine starts and writes its log.
    if (FILE* description = fopen(argv[1], "r"))
        fclose(description);
    else
    {
        fprintf(stderr, "movra-demodata: cannot read the description %s: %s\n", argv[1], strerror(errno));
        return 1;
    }
    RecordMainThreadAndArgs();
    const std::string engineLog = AppendPathName(DeleteLastPathNameComponent(argv[2]), "movra-demodata.log");
    // Its answer is not needed: the log does not open where the folder cannot be made.
    CreateDirectoryRecursive(DeleteLastPathNameComponent(engineLog));
    g_EngineLog = fopen(engineLog.c_str(), "w");
    if (g_EngineLog != nullptr)
        SetConsoleOutputHook(&WriteEngineOutputToLog);
    const auto failed = [&engineLog]() {
        if (g_EngineLog != nullptr)
            fprintf(stderr, "movra-demodata: the engine's messages of this run are in %s\n", engineLog.c_str());
        return 1;
    };
    // Script behaviours are written with their instances' fields: the scripting classes,
    // the managed engine and game classes and the run time are in place first.
    // The scene classes first: the scripting classes build on Behaviour.
    AddNativeClassRegistrar(&RegisterSceneClasses);
    AddNativeClassRegistrar(&RegisterAnimationClasses);
    // Animator controllers and override controllers of the shared assets.
    AddNativeClassRegistrar(&RegisterAnimatorClass);
    AddNativeClassRegistrar(&RegisterScriptingClasses);
    NavigationModule::Register();
    AddNativeClassRegistrar(&RegisterMeshClasses);
    AddNativeClassRegistrar(&RegisterTextureClasses);
    AddNativeClassRegistrar(&ProctexArchive::RegisterClass);
    AddNativeClassRegistrar(&RegisterFontClass);
    AddNativeClassRegistrar(&RegisterGUITextClasses);
    AddNativeClassRegistrar(&RegisterGUITextureClass);
    AddNativeClassRegistrar(&RegisterGUILayerClass);
    AddNativeClassRegistrar(&RegisterShaderAssetClasses);
    AddNativeClassRegistrar(&RegisterCameraRenderingClasses);
    AddNativeClassRegistrar(&UI::RegisterCanvasClasses);
    PhysicsModule::Register();
    Physics2DModule::Register();
    AddNativeClassRegistrar(&RegisterTerrainClasses);
    RegisterInputManagerClass();
    InstallScriptFieldTransfer();
    RegisterBehaviourBindings();
    // Curves of script fields (the tweens' default curve) are made while their objects are built.
    AnimationBindings::LinkAnimationBindings();
    RegisterIMGUIBindings();
    MovraEngine::RegisterMovraEngineIMGUI();
    MovraEngine::RegisterMovraEngineCore();
    MovraEngine::Events::RegisterMovraEngineEvents();
    MovraEngine::RegisterMovraEngineWeb();
    MovraEngine::RegisterMovraEngineAssets();
    RegisterDemoScripts();
    RegisterDemoWalker();
    RegisterDemoInspector();
    RegisterDemoPrimitives();
    RegisterDemoCameras();
    RegisterDemoTextures();
    RegisterDemoMeshes();
    RegisterDemoMaterials();
    RegisterDemoProctex();
    RegisterDemoObjects();
    RegisterDemoSkin();
    RegisterDemoEffects();
    RegisterDemoSprites();
    RegisterDemoText();
    RegisterDemoGui();
    RegisterDemoCanvas();
    RegisterDemoEngineUI();
    RegisterDemoEngineGraphics();
    RegisterDemoEngineSelectables();
    RegisterDemoParticles();
    RegisterDemoTweens();
    RegisterDemoAudio();
    RegisterDemoPhysics();
    RegisterDemoPhysics2D();
    RegisterDemoTerrain();
    RegisterDemoBeacon();
    RegisterDemoNativeViews();
    RegisterDemoDancer();
    RegisterGameMainBehaviour();
    RegisterVoiceMessageBehaviour();
    const char* runtimeArguments[] = {""};
    if (!InitScriptingRuntime("", "", 1, runtimeArguments))
    {
        fprintf(stderr, "movra-demodata: the managed run time did not start\n");
        return failed();
    }
    InitializeEngine();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();

    demodata::Builder builder;
    builder.recordFolder = DeleteLastPathNameComponent(argv[2]);
    builder.sourceFolder = DeleteLastPathNameComponent(argv[1]);
#ifdef MOVRA_DEMO_RECORD_FOLDER
    builder.buildRecordFolder = MOVRA_DEMO_RECORD_FOLDER;
#endif
    if (!demodata::ParseDescription(builder, argv[1]) || !demodata::ResolveReferences(builder) ||
        !demodata::CheckComponentsPlaced(builder) || !demodata::WriteFiles(builder, argv[2]))
        return failed();
    return 0;
}
