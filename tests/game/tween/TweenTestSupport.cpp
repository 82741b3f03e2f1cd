/*
 * Boots the engine, the managed run time and the graphics device once for the whole test program,
 * then gives each tween test a fresh recording state. A global GoogleTest environment does the
 * booting, in an order where classes and script bindings are registered before objects are
 * produced and the device runs before shaders are built. Engine calls for gizmos, frame time and
 * screen size are routed to bodies that read and write the single object behind Record(). The
 * fixture resets that object and the captured console before each test, and afterwards destroys
 * what its Make methods created, found again by instance id.
 */
#include "tests/game/tween/TweenTestSupport.h"

#include <cstdarg>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Runtime/Audio/AudioManager.h"
#include "base/ThreadId.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/IMGUI/GUIElements/GUILayer.h"
#include "Runtime/IMGUI/GUIElements/GUIText.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/ScriptingBindings/Text/TextBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Text/Font.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tools/prismel/PrismelDevice.h"

namespace TweenTests
{
namespace
{
std::vector<std::string> g_Console;
::Shader* g_ColourShader = nullptr;

// Formats at once, since the va_list is only valid during this call. One call makes one entry,
// even when the message contains line breaks.
int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

// Bodies the tests install in place of the engine's: gizmo lines and colours are recorded,
// the frame time and the screen size are what a test sets.
void DrawLineBody(const MovraEngine::Vector3* from, const MovraEngine::Vector3* to)
{
    Record().lines.push_back(GizmoLine{*from, *to});
}
void SetGizmoColourBody(const MovraEngine::Color* colour) { Record().gizmoColours.push_back(*colour); }
// Read from the shared record on each call, so a test can change deltaTime between two updates and
// the next call returns the new value.
float DeltaTimeBody() { return Record().deltaTime; }
int32_t ScreenWidthBody() { return Record().screenWidth; }
int32_t ScreenHeightBody() { return Record().screenHeight; }

// Handed to the run time as a callback in the environment's SetUp rather than called there. Each
// body's parameters have to fit the internal call it is registered for: vectors and colours arrive
// by pointer, the getters take nothing.
void InstallTestBodies()
{
    ScriptApi::AddInternalCall("MovraEngine.Gizmos::INTERNAL_CALL_DrawLine", tressel::InternalCallOf<&DrawLineBody>());
    ScriptApi::AddInternalCall("MovraEngine.Gizmos::INTERNAL_set_color", tressel::InternalCallOf<&SetGizmoColourBody>());
    ScriptApi::AddInternalCall("MovraEngine.Time::get_deltaTime", tressel::InternalCallOf<&DeltaTimeBody>());
    ScriptApi::AddInternalCall("MovraEngine.Screen::get_width", tressel::InternalCallOf<&ScreenWidthBody>());
    ScriptApi::AddInternalCall("MovraEngine.Screen::get_height", tressel::InternalCallOf<&ScreenHeightBody>());
}

// The path is built by joining string literals, so MOVRA_SOURCE_DIR must itself be a literal. A
// file that cannot be opened gives an empty string, not an error.
std::string ShaderText(const char* file)
{
    std::ifstream in(std::filesystem::path(MOVRA_SOURCE_DIR "/data/demo/shaders") / file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::Shader* MakeShader(const char* file)
{
    auto* shader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(ShaderText(file), true);
    return shader;
}

// GoogleTest owns the instance registered below and deletes it itself. SetUp runs ahead of the
// tests and TearDown after them, so whatever is built here is shared by all tests.
class TweenEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // These native classes have to be known before the ProduceObject calls further down, which
        // create objects by class id.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterQualitySettingsClass();
            RegisterMeshClasses();
            RegisterShaderAssetClasses();
            RegisterTextureClasses();
            RegisterGUITextClasses();
            RegisterGUITextureClass();
            RegisterGUILayerClass();
            AudioModule::Register();
        });
        MovraEngine::RegisterMovraEngineCore();
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::RegisterMovraEngineText();
        Game::RegisterObjectTween();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        RegisterRenderingBindings();
        RegisterTextBindings();
        // The recording bodies go in after the registry's own, replacing them.
        SetModuleInternalCallRegistration(&InstallTestBodies);
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        // The assembly names are filled in before OnAfterLoad, which takes the place of loading
        // the manager from a file.
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        // No project settings are loaded here, so the time and quality managers get their default
        // values before they go into the manager table.
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
        std::string error;
        // A failed assertion leaves SetUp at once, so no shader is built without a device, and
        // GoogleTest then skips the tests.
        ASSERT_TRUE(prismel_device::Start(3, error)) << "OpenGL ES 3 device on Mesa could not start: " << error;
        ::Shader::InstallErrorShader(MakeShader("Internal-ErrorShader.shader"));
        SetManagerInTable(kScriptMapper, ProduceObject(ScriptMapper::kClassId, 0, 40, kCreateObjectDefault));
        // Kept for the whole run and shared by the materials that MakeRendered creates.
        g_ColourShader = MakeShader("Unlit-Color.shader");
        // Launch adds tweens by class name, which the engine finds through their script asset.
        ASSERT_NE(CreateMovraScriptObject(tressel::ClassOf<Game::ObjectTween>()), nullptr);
    }
    // Shaders are cleaned up while the device still runs; the device stops last.
    void TearDown() override
    {
        ::Shader::CleanupAll();
        prismel_device::Stop();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new TweenEnvironment);
} // namespace

Recorded& Record()
{
    // Built on first use and never replaced as an object: the fixture assigns new contents to it,
    // so a reference to it stays valid across tests while its vectors are emptied.
    static Recorded recorded;
    return recorded;
}

Game::Vector3Array* Points(std::initializer_list<MovraEngine::Vector3> points)
{
    auto* array = tressel::NewArrayOf<MovraEngine::Vector3>(tressel::ClassOf<MovraEngine::Vector3>(),
                                                            static_cast<int32_t>(points.size()));
    int32_t i = 0;
    for (const MovraEngine::Vector3& point : points)
        array->Items()[i++] = point;
    return array;
}

tressel::ArrayOf<tressel::Object*>* Items(std::initializer_list<tressel::Object*> items)
{
    // The element class is the managed base object, so one array can mix boxed values, strings and
    // engine objects.
    auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (tressel::Object* item : items)
        array->Items()[i++] = item;
    return array;
}

// The C++ type of the argument picks the managed class: Box(1) boxes an int32, Box(1.0) a double
// and Box(1.0f) a float. Code that checks the boxed class sees the difference, so the literal's
// suffix matters.
tressel::Object* Box(float value) { return tressel::Box(tressel::ClassOf<float>(), &value); }
tressel::Object* Box(int32_t value) { return tressel::Box(tressel::ClassOf<int32_t>(), &value); }
tressel::Object* Box(double value) { return tressel::Box(tressel::ClassOf<double>(), &value); }
tressel::Object* Box(bool value) { return tressel::Box(tressel::ClassOf<bool>(), &value); }
tressel::Object* Box(MovraEngine::Vector3 value) { return tressel::Box(tressel::ClassOf<MovraEngine::Vector3>(), &value); }
tressel::Object* Box(MovraEngine::Color value) { return tressel::Box(tressel::ClassOf<MovraEngine::Color>(), &value); }
tressel::String* Text(const char* utf8) { return tressel::NewString(utf8); }

// Expects a boxed float under the key. An entry made with Box(2.0) is a double and fails the class
// check; a missing key records a failure and returns 0.
float FloatIn(tressel::Hashtable* table, const char* key)
{
    tressel::Object* value = table->get_Item(Text(key));
    EXPECT_NE(value, nullptr) << key;
    if (value == nullptr)
        return 0.0f;
    EXPECT_EQ(value->klass, tressel::ClassOf<float>()) << key << " holds a " << tressel::ClassFullName(value->klass);
    return *static_cast<float*>(tressel::Unbox(value));
}
} // namespace TweenTests

void TweenTest::SetUp()
{
    TweenTests::g_Console.clear();
    // Brings back the defaults as well as empty lists: a frame time of 0.02 and a 40 by 30 screen.
    TweenTests::Record() = TweenTests::Recorded();
    SetConsoleOutputHook(&TweenTests::CaptureConsole);
}

void TweenTest::TearDown()
{
    // Newest first, so a child goes before its parent and a material before the object that
    // renders with it. Ids that no longer resolve, such as those of objects the test destroyed
    // itself, are skipped.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (::Object* object = FindObjectByInstanceId(*it))
        {
            if (object->GetClassID() == ::GameObject::kClassId)
                DestroyObjectImmediately(object);
            else
                DestroyObjectNoChecks(object);
        }
    m_Made.clear();
    // Unhooked only after the destruction above, so messages logged by it still go to the capture
    // and not to the real console.
    SetConsoleOutputHook(nullptr);
}

MovraEngine::GameObject* TweenTest::Make(const char* name)
{
    MovraEngine::GameObject* gameObject = MovraEngine::GameObject::New(name);
    // The id is stored rather than the pointer, so TearDown can tell whether the object still
    // exists.
    m_Made.push_back(gameObject->GetInstanceID());
    return gameObject;
}

MovraEngine::GameObject* TweenTest::MakeWith(const char* name, const char* component)
{
    MovraEngine::GameObject* gameObject = Make(name);
    if (component != nullptr)
    {
        // A component that cannot be added fails the test but does not stop it; the object is
        // still returned.
        EXPECT_NE(gameObject->AddComponent(TweenTests::Text(component)), nullptr) << component;
    }
    return gameObject;
}

MovraEngine::GameObject* TweenTest::MakeChild(MovraEngine::GameObject* parent, const char* name, const char* component)
{
    MovraEngine::GameObject* child = MakeWith(name, component);
    child->get_transform()->SetParent(parent->get_transform());
    return child;
}

MovraEngine::GameObject* TweenTest::MakeRendered(const char* name)
{
    MovraEngine::GameObject* gameObject = MakeWith(name, "MeshRenderer");
    ::Material* material = ::Material::CreateMaterial(TweenTests::g_ColourShader, 0);
    // The material is an object of its own and is not destroyed through the game object, so it is
    // tracked separately.
    m_Made.push_back(material->GetInstanceID());
    auto* native = ScriptApi::ObjectFromManaged<::GameObject>(gameObject);
    // Searches by the base class, which the MeshRenderer added above satisfies.
    auto* renderer = dynamic_cast<::Renderer*>(native->FindComponentDerived(::Renderer::kClassId));
    // The slot has to exist before a material can be put into index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    return gameObject;
}

void TweenTest::DestroyNow(MovraEngine::Object* object)
{
    // Does nothing when the object is already gone. Its id stays in m_Made, where TearDown finds
    // nothing for it.
    if (::Object* native = FindObjectByInstanceId(object->GetInstanceID()))
        DestroyObjectImmediately(native);
}

std::vector<std::string> TweenTest::Console() const { return TweenTests::g_Console; }

// Counts messages, not occurrences: a message that contains the part twice adds one.
int TweenTest::CountConsole(const std::string& part) const
{
    int count = 0;
    for (const std::string& line : TweenTests::g_Console)
        if (line.find(part) != std::string::npos)
            ++count;
    return count;
}

void TweenTest::ClearConsole() { TweenTests::g_Console.clear(); }
