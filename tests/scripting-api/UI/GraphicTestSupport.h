// Canvas objects for the graphics tests: real canvases, rect transforms and canvas renderers
// of the canvas module reached through their managed classes, a plain graphic script of the
// test image, and what the renderers were handed.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The native canvas module's headers open a namespace UI of their own; the tests compile in unity
// batches where other files alias UI to MovraEngine::UI, so they must come in first.
#include "Runtime/CanvasUI/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/ParticleSystem.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/UI/Core/Graphic.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace UITests
{
// The simplest concrete graphic: the default quad.
struct PlainGraphic : MovraEngine::UI::Graphic
{
    void Construct() { Graphic::Construct(); }
};

// A vertex modifier that records the count it saw and appends nothing.
struct CountingModifier : MovraEngine::UI::UIComponentBase
{
    int32_t seen;
    void ModifyVertices(MovraEngine::UI::VertexList* vertices);
};

class UIGraphicTest : public EngineApiTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A screen-space overlay canvas at the root (1136 x 640 screen).
    MovraEngine::GameObject* MakeCanvas(const char* name);
    // A world-space canvas at the origin (rect 10 x 10 units) seen by a camera at (0, 0, -10)
    // looking along +z.
    MovraEngine::GameObject* MakeWorldCanvas(const char* name, MovraEngine::GameObject** cameraObject);
    // An object with a rect transform of the size and a canvas renderer, under the parent.
    MovraEngine::GameObject* MakeUI(const char* name, MovraEngine::GameObject* parent, float width, float height);
    static MovraEngine::RectTransform* RectOf(MovraEngine::GameObject* go);
    static MovraEngine::CanvasRenderer* RendererOf(MovraEngine::GameObject* go);
    static MovraEngine::Canvas* CanvasOf(MovraEngine::GameObject* go);
    // What the native renderer last received.
    static std::vector<MovraEngine::UIVertex> VerticesOf(MovraEngine::GameObject* go);
    static int32_t MaterialIdOf(MovraEngine::GameObject* go);
    // Raises the canvas will-render event as the engine does before drawing.
    static void RenderCanvases();
    static void SetActive(MovraEngine::GameObject* go, bool active);
    // Lets the canvas place its renderers (the depths raycasts sort by), as drawing does.
    static void PlaceItems(MovraEngine::GameObject* canvasObject);
    static void SetParent(MovraEngine::GameObject* child, MovraEngine::GameObject* parent);

    // A material of the UI shader; `without` names property lines left out of the shader
    // ("_Stencil", "_StencilOp", "_ColorMask").
    MovraEngine::Material* UIMaterial(const char* name, std::initializer_list<const char*> without = {});
    // A sprite of a width x height RGBA texture, the whole texture, with the border (left,
    // bottom, right, top pixels); `pixel` fills the texture (x, y -> RGBA).
    MovraEngine::Sprite* MakeSprite(int width, int height, MovraEngine::Vector4 border, float pixelsPerUnit = 100.0f,
                                    uint32_t (*pixel)(int x, int y) = nullptr);
    // A texture of the size, opaque white.
    MovraEngine::Texture2D* MakeTexture(int width, int height);

    template <class T>
    T* Add(MovraEngine::GameObject* go)
    {
        // A script made in place is bound after its component was added, so it has not
        // been enabled yet: enabling it again runs OnEnable as loading a scene does.
        T* script = EngineApiTests::AddScript<T>(go);
        script->set_enabled(false);
        script->set_enabled(true);
        return script;
    }

private:
    std::vector<int32_t> m_Roots;
    std::vector<int32_t> m_Assets;
};
} // namespace UITests
