/*
 * Builds the scenes the graphic tests run on: native canvases, cameras, UI objects, sprites,
 * textures and materials, handed out as managed wrappers. What has to be cleaned up is remembered
 * by instance ID, scene roots in m_Roots and assets in m_Assets, and TearDown destroys the roots
 * before the assets. SetUp fixes the screen size, so tests can use absolute coordinates. Geometry
 * shows up in the native renderers only after the canvases have been rendered, so tests call
 * RenderCanvases or PlaceItems before they inspect results or cast rays.
 */
#include "tests/scripting-api/UI/GraphicTestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "Runtime/Camera/Camera.h"
#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/CanvasUI/RectTransform.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Scene/DestroyObject.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/UI/UILibrary.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace UITests
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
namespace UI = MovraEngine::UI;

// Referenced so that the canvas bodies' unit stays in the program.
[[maybe_unused]] void (*const g_KeepCanvasBindings)() = &RegisterCanvasBindings;

[[maybe_unused]] void (*const g_KeepRenderingBindings)() = &RegisterRenderingBindings;

void RegisterGraphicsTestClasses()
{
    RegisterMeshClass();
    RegisterShaderClass();
    RegisterMaterialClass();
    RegisterCameraClass();
    RegisterTextureClasses();
    ::UI::RegisterCanvasClasses();
}

// The flag exists only for its initializer, which queues the registrations during static
// initialization, ahead of the engine's start.
const bool s_CanvasClasses = [] {
    EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterGraphicsTestClasses);
    return true;
}();

ClassDef<PlainGraphic, UI::Graphic> s_PlainGraphic(EngineApiTests::kGameImage, "Game", "UIPlainGraphic",
                                                  [](ClassBuilder<PlainGraphic>& c) {
    c.Constructor<&PlainGraphic::Construct>();
});

ClassDef<CountingModifier, UI::UIComponentBase> s_CountingModifier(
    EngineApiTests::kGameImage, "Game", "UICountingModifier", [](ClassBuilder<CountingModifier>& c) {
        // Declares the interface to the run time, so that a lookup for vertex modifiers on an
        // object can find this component.
        c.Implements<UI::VertexModifier>();
        c.Field("seen", &CountingModifier::seen);
        c.Method<&CountingModifier::ModifyVertices>("ModifyVertices");
    });

::GameObject* Native(MovraEngine::GameObject* go) { return ScriptApi::ObjectFromManaged<::GameObject>(go); }

// Gives null when the object lacks the component, as dynamic_cast passes null through. The
// accessors below use the result unchecked, so they must be given an object that carries it.
template <class T>
T* NativeComponent(MovraEngine::GameObject* go)
{
    return dynamic_cast<T*>(Native(go)->FindComponentExact(T::kClassId));
}

// The cast is unchecked: T has to be the managed class that matches the native object.
template <class T>
T* Wrapper(::Object* object)
{
    return static_cast<T*>(GetScriptingWrapper(object));
}
} // namespace

// Only records how many vertices it was given and leaves them as they are, so a test can see that
// it ran and on how much.
void CountingModifier::ModifyVertices(UI::VertexList* vertices) { seen = vertices->size; }

void UIGraphicTest::SetUp()
{
    EngineApiTest::SetUp();
    ListUIImage();
    // The manager is made once and stays for later tests, as TearDown does not remove it. The
    // screen state is set again before each test.
    if (GetScreenManagerPtr() == nullptr)
        CreateScreenManager();
    UpdateScreenState(1136, 640, 3);
}

void UIGraphicTest::TearDown()
{
    // Newest roots go first. Looking each one up by ID means that a root already gone, destroyed
    // by the test or along with a parent it was moved under, is skipped and no stale pointer is
    // followed.
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        if (auto* go = dynamic_cast<::GameObject*>(FindObjectByInstanceId(*it)))
            DestroyGameObjectHierarchy(*go);
    m_Roots.clear();
    // Assets go after the scene objects, so no live renderer is left using a destroyed material or
    // texture.
    for (int32_t id : m_Assets)
        if (::Object* asset = FindObjectByInstanceId(id))
            DestroyObjectNoChecks(asset);
    m_Assets.clear();
    // Leave no queued work behind for the next test.
    RenderCanvases();
    EngineApiTest::TearDown();
}

// The rect transforms are updated right away, so the overlay canvas has its screen size before a
// test adds children or reads its rect.
MovraEngine::GameObject* UIGraphicTest::MakeCanvas(const char* name)
{
    ::GameObject* go = CreateGameObject(name, "RectTransform", "Canvas", nullptr);
    m_Roots.push_back(go->GetInstanceID());
    dynamic_cast<::UI::Canvas*>(go->FindComponentExact(::UI::Canvas::kClassId))
        ->SetRenderMode(::UI::kScreenSpaceOverlay);
    ::UI::GetCanvasManager()->UpdateCanvasRectTransforms();
    return Wrapper<MovraEngine::GameObject>(go);
}

// Both objects become roots of their own. The camera is returned through cameraObject, which must
// not be null.
MovraEngine::GameObject* UIGraphicTest::MakeWorldCanvas(const char* name, MovraEngine::GameObject** cameraObject)
{
    ::GameObject* eye = CreateGameObject("eye", "Transform", "Camera", nullptr);
    m_Roots.push_back(eye->GetInstanceID());
    GetTransformOf(eye)->SetPosition(Vector3f(0, 0, -10));
    ::GameObject* go = CreateGameObject(name, "RectTransform", "Canvas", nullptr);
    m_Roots.push_back(go->GetInstanceID());
    auto* canvas = dynamic_cast<::UI::Canvas*>(go->FindComponentExact(::UI::Canvas::kClassId));
    canvas->SetRenderMode(::UI::kWorldSpace);
    canvas->SetCamera(dynamic_cast<::Camera*>(eye->FindComponentExact(::Camera::kClassId)));
    MovraEngine::GameObject* managed = Wrapper<MovraEngine::GameObject>(go);
    // A world-space canvas does not take its size from the screen, so it is set here, in world
    // units.
    RectOf(managed)->set_sizeDelta(MovraEngine::Vector2(10, 10));
    *cameraObject = Wrapper<MovraEngine::GameObject>(eye);
    return managed;
}

MovraEngine::GameObject* UIGraphicTest::MakeUI(const char* name, MovraEngine::GameObject* parent, float width,
                                               float height)
{
    ::GameObject* go = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
    // A child is destroyed together with its parent's hierarchy, so only an object without a
    // parent is recorded as a root. Keeping the local position leaves the child centred on its
    // parent.
    if (parent != nullptr)
        GetTransformOf(go)->SetParent(GetTransformOf(Native(parent)), kLocalPositionStays);
    else
        m_Roots.push_back(go->GetInstanceID());
    MovraEngine::GameObject* managed = Wrapper<MovraEngine::GameObject>(go);
    RectOf(managed)->set_sizeDelta(MovraEngine::Vector2(width, height));
    return managed;
}

MovraEngine::RectTransform* UIGraphicTest::RectOf(MovraEngine::GameObject* go)
{
    return Wrapper<MovraEngine::RectTransform>(GetTransformOf(Native(go)));
}

MovraEngine::CanvasRenderer* UIGraphicTest::RendererOf(MovraEngine::GameObject* go)
{
    return Wrapper<MovraEngine::CanvasRenderer>(NativeComponent<::UI::CanvasRenderer>(go));
}

MovraEngine::Canvas* UIGraphicTest::CanvasOf(MovraEngine::GameObject* go)
{
    return Wrapper<MovraEngine::Canvas>(NativeComponent<::UI::Canvas>(go));
}

// Returns a copy, so the vertices stay valid when the renderer's buffer changes later. The
// assertion guards the raw copy between the managed and the native vertex type, and an empty mesh
// skips it.
std::vector<MovraEngine::UIVertex> UIGraphicTest::VerticesOf(MovraEngine::GameObject* go)
{
    const ::UI::CanvasRenderer* renderer = NativeComponent<::UI::CanvasRenderer>(go);
    std::vector<MovraEngine::UIVertex> out(static_cast<size_t>(renderer->GetVertexCount()));
    static_assert(sizeof(MovraEngine::UIVertex) == sizeof(::UIVertex));
    if (!out.empty())
        std::memcpy(static_cast<void*>(out.data()), renderer->GetVertices(), out.size() * sizeof(::UIVertex));
    return out;
}

int32_t UIGraphicTest::MaterialIdOf(MovraEngine::GameObject* go)
{
    return NativeComponent<::UI::CanvasRenderer>(go)->GetMaterialID();
}

// Compiles a private variant of the default UI shader from its source text, with the properties
// listed in without removed. This lets a test see how graphics behave when a material lacks, say,
// a stencil property.
MovraEngine::Material* UIGraphicTest::UIMaterial(const char* name, std::initializer_list<const char*> without)
{
    std::ifstream file(std::string(MOVRA_SOURCE_DIR) + "/data/demo/shaders/UI-Default.shader");
    std::stringstream buffer;
    buffer << file.rdbuf();
    std::string text = buffer.str();
    for (const char* property : without)
    {
        // The space and bracket after the name stop a property from matching a longer one that
        // begins the same way. The erase runs through the line's newline, and a name that is not
        // found is left alone.
        const size_t at = text.find(std::string("  ") + property + " (");
        if (at != std::string::npos)
            text.erase(at, text.find('\n', at) - at + 1);
    }
    const std::string shaderName = std::string("Test/") + name;
    // The 12 characters are the ten of UI/Default plus its two quotes. If the file could not be
    // read, the name is not found and replace throws std::out_of_range.
    text.replace(text.find("\"UI/Default\""), 12, "\"" + shaderName + "\"");
    auto* shader = dynamic_cast<::Shader*>(ProduceObject(::Shader::kClassId, 0, 40, kCreateObjectDefault));
    shader->SetScript(text, true);
    auto* material = ::Material::CreateMaterial(shader, 0);
    material->SetName(name);
    // Recorded ahead of the shader, so TearDown destroys the material before the shader it uses.
    m_Assets.push_back(material->GetInstanceID());
    m_Assets.push_back(shader->GetInstanceID());
    return Wrapper<MovraEngine::Material>(material);
}

MovraEngine::Texture2D* UIGraphicTest::MakeTexture(int width, int height)
{
    auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
    // Every byte is 255 at four bytes a pixel, which gives opaque white.
    std::memset(texture->GetRawImageData(), 255, static_cast<size_t>(width * height * 4));
    m_Assets.push_back(texture->GetInstanceID());
    return Wrapper<MovraEngine::Texture2D>(texture);
}

// The pixel function is called for each coordinate, and null gives a plain white sprite. Its
// result packs red in the top byte and alpha in the lowest, so 0xFF000080 is stored as 255, 0, 0,
// 128.
MovraEngine::Sprite* UIGraphicTest::MakeSprite(int width, int height, MovraEngine::Vector4 border, float pixelsPerUnit,
                                               uint32_t (*pixel)(int x, int y))
{
    auto* texture = static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
    uint8_t* bytes = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t rgba = pixel != nullptr ? pixel(x, y) : 0xFFFFFFFFu;
            // Rows follow each other without padding. In a sprite 16 wide, pixel (3, 2) starts at
            // byte (2 * 16 + 3) * 4 = 140.
            uint8_t* p = bytes + (y * width + x) * 4;
            p[0] = static_cast<uint8_t>(rgba >> 24);
            p[1] = static_cast<uint8_t>(rgba >> 16);
            p[2] = static_cast<uint8_t>(rgba >> 8);
            p[3] = static_cast<uint8_t>(rgba);
        }
    auto* sprite = static_cast<::Sprite*>(ProduceObject(::Sprite::kClassId, 0, 40, kCreateObjectDefault));
    sprite->SetRect(Rectf(0, 0, static_cast<float>(width), static_cast<float>(height)));
    sprite->SetBorder(SpriteVector4{border.x, border.y, border.z, border.w});
    sprite->SetPixelsToUnits(pixelsPerUnit);
    // The sprite refers to its texture by instance ID, so the texture must stay alive as long as
    // the sprite does. That is why the sprite is recorded first below.
    sprite->GetRenderData().texture = PPtr<::Texture2D>(texture->GetInstanceID());
    sprite->GetRenderData().textureRect = Rectf(0, 0, static_cast<float>(width), static_cast<float>(height));
    m_Assets.push_back(sprite->GetInstanceID());
    m_Assets.push_back(texture->GetInstanceID());
    return Wrapper<MovraEngine::Sprite>(sprite);
}

// The render pass lets graphics rebuild first, then CollectItems gathers them for the canvas. In
// the other order, the collected items would be those from before the rebuild.
void UIGraphicTest::PlaceItems(MovraEngine::GameObject* canvasObject)
{
    RenderCanvases();
    NativeComponent<::UI::Canvas>(canvasObject)->CollectItems();
}

void UIGraphicTest::RenderCanvases() { MovraEngine::Canvas::SendWillRenderCanvases(); }

void UIGraphicTest::SetActive(MovraEngine::GameObject* go, bool active) { go->SetActive(active); }

// A null parent makes the child a root of the scene. m_Roots is not changed here.
void UIGraphicTest::SetParent(MovraEngine::GameObject* child, MovraEngine::GameObject* parent)
{
    GetTransformOf(Native(child))
        ->SetParent(parent != nullptr ? GetTransformOf(Native(parent)) : nullptr, kLocalPositionStays);
}
} // namespace UITests
