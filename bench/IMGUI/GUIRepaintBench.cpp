// A GUI repaint of 50 labels and 50 buttons (state choice, clip set-up, nine-piece
// backgrounds through the dynamic vertex buffer with the clip material) against 100
// dynamic-buffer draws of the same prebuilt quads with the same material and no GUI code.
// Both end with glFinish on llvmpipe; the ratio is the GUI's cost over bare drawing.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <cstring>
#include <memory>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/IMGUI/Drawing/GUIDrawing.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIElements/GUITexture.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

namespace
{
// Width and height of the square render target; the last cell of the control grid ends at x 240
// and y 230, so all the controls fit.
constexpr int kSize = 256;
constexpr int kControls = 50;

// One function serves as both the width and the height hook, because the target is square.
int BenchScreenSize()
{
    return kSize;
}

// Lays the controls out in rows of ten, 24 pixels apart. Index 37 is column 7 of row 3, so its
// rectangle starts at x = 4 + 7 * 24 = 172 and y = 4 + 3 * 24 = 76.
Rectf ControlRect(int i)
{
    return Rectf(static_cast<float>(4 + (i % 10) * 24), static_cast<float>(4 + (i / 10) * 24), 20.0f, 10.0f);
}

// Set-up shared by both benchmarks, so they draw with the same material, texture and screen size.
// The struct owns only the scene through its smart pointer; texture and material are plain
// pointers that it never deletes.
struct RepaintScene
{
    std::unique_ptr<rendering_test::Scene> scene;
    Texture2D* texture = nullptr;
    Material* material = nullptr;
    GUIStyle style;
    GUIOwnerState owner;

    // Returns false once the run has been marked as skipped, and the caller must then leave before
    // touching the device or the material. The destructor still runs in that case.
    bool Start(benchmark::State& state)
    {
        scene = std::make_unique<rendering_test::Scene>(3, kSize, kSize);
        if (!scene->Started())
        {
            state.SkipWithError(scene->Error().c_str());
            return false;
        }
        ResetGUIDrawing();
        material = Material::CreateMaterial(scene->LoadShader("Internal-GUITextureClip.shader"), 13);
        SetGUITextureClipMaterial(material);
        InstallGUIDrawing();
        GetEngineModuleHooks().screenWidth = &BenchScreenSize;
        GetEngineModuleHooks().screenHeight = &BenchScreenSize;
        DestroyGUIState();
        CreateGUIState();
        // The red channel is a ramp from 0 to 240 across the 16 columns, and alpha is 255
        // throughout.
        texture = BuildTexture(16, 16, kTexFormatRGBA32, [](uint8_t* p, int x, int, int, int) {
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = 128;
            p[2] = 64;
            p[3] = 255;
        }, false);
        style.m_Normal.background = texture->GetInstanceID();
        // Four texels of a 16-texel texture are a quarter of its width, which is where the 0.25
        // and 0.75 coordinates in the prebuilt quads come from.
        style.m_Border = RectOffset{4, 4, 4, 4};
        return true;
    }
    // The body runs before the members are destroyed, so the scene is still alive while the GUI
    // state and drawing are torn down. The hooks are global and would otherwise outlast the
    // fixture.
    ~RepaintScene()
    {
        GetEngineModuleHooks().screenWidth = nullptr;
        GetEngineModuleHooks().screenHeight = nullptr;
        DestroyGUIState();
        ResetGUIDrawing();
    }
};

void BM_GUIRepaintLabelsButtons(benchmark::State& state)
{
    RepaintScene s;
    if (!s.Start(state))
        return;
    GfxDevice& device = GetGfxDevice();
    const GUIContent content;
    for (auto _ : state)
    {
        device.BeginFrame();
        RenderTexture::SetActive(nullptr);
        GUIState& gui = GetGUIState();
        InputEvent event;
        event.type = kInputRepaint;
        // The point (30, 8) lies inside control 1, which spans x 28 to 48 and y 4 to 14, so the
        // first button has the pointer over it.
        event.mousePosition[0] = 30.0f;
        event.mousePosition[1] = 8.0f;
        gui.SetupEvent(event);
        // The clip state opens before the GUI pass and closes after it, so every control is drawn
        // inside the root clip.
        gui.clipState.BeginOnGUI(*gui.currentEvent);
        gui.BeginOnGUI(s.owner);
        for (int i = 0; i < kControls; ++i)
        {
            // Labels take the even cells and buttons the odd ones, up to cell 99. With ten
            // columns, each column holds one kind only.
            GUI::DoLabel(gui, ControlRect(2 * i), content, s.style);
            GUI::DoButton(gui, ControlRect(2 * i + 1), content, s.style);
        }
        gui.EndOnGUI();
        gui.clipState.EndOnGUI(*gui.currentEvent);
        device.EndFrame();
        // Waits for the GL work to complete, so rasterising is counted in the iteration that
        // issued it.
        glFinish();
    }
}
BENCHMARK(BM_GUIRepaintLabelsButtons)->Unit(benchmark::kMicrosecond);

void BM_DynamicVBOPrebuiltQuads(benchmark::State& state)
{
    RepaintScene s;
    if (!s.Start(state))
        return;
    GfxDevice& device = GetGfxDevice();
    // The nine-piece quads the GUI draws, built once with the same screen set-up.
    GUITextureVertex vertices[2 * kControls][16];
    // Nine pieces of two triangles need 9 * 2 * 3 = 54 indices over a 4 by 4 grid of vertices. The
    // array is shared by all the quads, because each chunk carries its own 16 vertices.
    uint16_t indices[54];
    for (int i = 0; i < 2 * kControls; ++i)
    {
        const Rectf r = ControlRect(i);
        // Cuts the rectangle at the 4-pixel border: control 0 gives x cuts 4, 8, 20, 24 and y cuts
        // 4, 8, 10, 14.
        const float xs[4] = {r.x, r.x + 4.0f, r.x + r.width - 4.0f, r.x + r.width};
        const float ys[4] = {r.y, r.y + 4.0f, r.y + r.height - 4.0f, r.y + r.height};
        const float us[4] = {0.0f, 0.25f, 0.75f, 1.0f};
        // Runs from 1 down to 0 as y grows, so the top of the rectangle samples the high end of v.
        const float vs[4] = {1.0f, 0.75f, 0.25f, 0.0f};
        BuildGUITextureGrid(xs, us, ys, vs, ColorRGBA32(128, 128, 128, 255), vertices[i], indices);
    }
    {
        // One clip set-up, as the GUI makes it for the root clip.
        GUIClipState clips;
        InputEvent event;
        event.type = kInputRepaint;
        clips.BeginOnGUI(event);
    }
    static FastPropertyName s_MainTex("_MainTex");
    for (auto _ : state)
    {
        device.BeginFrame();
        RenderTexture::SetActive(nullptr);
        DynamicVBO& vbo = device.GetDynamicVBO();
        for (int i = 0; i < 2 * kControls; ++i)
        {
            void* v = nullptr;
            void* ix = nullptr;
            // A quad whose chunk can't be had is left out of the frame, and the loop goes on with
            // the next.
            if (!vbo.GetChunk(13, 16, 54, kPrimitiveTriangles, &v, &ix) || v == nullptr || ix == nullptr)
                continue;
            std::memcpy(v, vertices[i], sizeof(vertices[i]));
            std::memcpy(ix, indices, sizeof(indices));
            // The chunk is handed back with the counts just written before any pass draws it.
            vbo.ReleaseChunk(16, 54);
            s.material->SetTexture(s_MainTex.index, s.texture);
            const int passes = s.material->GetPassCount();
            // The same chunk is drawn once for each pass; a pass that yields no bindings draws
            // nothing.
            for (int pass = 0; pass < passes; ++pass)
                if (const ShaderChannelBindings* bindings = s.material->SetPass(pass))
                    vbo.DrawChunk(*bindings);
        }
        device.EndFrame();
        glFinish();
    }
}
BENCHMARK(BM_DynamicVBOPrebuiltQuads)->Unit(benchmark::kMicrosecond);
} // namespace
