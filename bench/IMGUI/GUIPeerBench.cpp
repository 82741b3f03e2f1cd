// The GUI's repaint of 200 labels and 200 buttons, each with a short text, against Dear ImGui's
// frame of the same 400 controls, in one program:
// - to the draw calls: the GUI's repaint down to the device's draws against ImGui's NewFrame to
//   its finished draw data (run with GALLIUM_NOOP=1, so the driver costs next to nothing);
// - drawn and finished: the same on llvmpipe with glFinish, ImGui's draw data drawn by the plain
//   ES 3 renderer below (one buffer upload per list, one scissored draw per command); wall time,
//   since llvmpipe draws on its own threads.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/Drawing/GUIDrawing.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"

namespace
{
// Times two GUI systems as they lay out and emit the same grid of alternating labels and buttons.
// PeerScene builds a font, styles and texts for the engine's GUI and repaints them through its
// device; ImGuiPeer builds the matching ImGui frame, which ImGuiES3Renderer can turn into GL
// draws. Both sides take positions from ControlRect and texts from Numbered, so their work stays
// comparable. Each has one benchmark that stops at the emitted draws and one that also waits for
// the GPU work with glFinish.
constexpr int kSize = 512;
constexpr int kPairs = 200;
constexpr int kColumns = 8;

// The engine's screen-size hooks are plain function pointers, so the constant is wrapped in a
// function. It serves for both width and height.
int BenchScreenSize()
{
    return kSize;
}

// Controls in a grid of 8 columns of 60 x 9 pixels.
Rectf ControlRect(int i)
{
    // Steps of 63 and 10 pixels leave gaps of 3 and 1. Control 9 is column 1, row 1, at (67, 14).
    // The last one, 399, ends at (505, 503), so the grid fits the 512-pixel screen.
    return Rectf(static_cast<float>(4 + (i % kColumns) * 63), static_cast<float>(4 + (i / kColumns) * 10), 60.0f,
                 9.0f);
}

// Appends exactly three digits with leading zeros, so all texts of one stem have the same length:
// 7 gives "007" and 142 gives "142". It holds for n from 0 to 999.
std::u16string Numbered(const char16_t* stem, int n)
{
    std::u16string text = stem;
    text += static_cast<char16_t>(u'0' + n / 100);
    text += static_cast<char16_t>(u'0' + n / 10 % 10);
    text += static_cast<char16_t>(u'0' + n % 10);
    return text;
}

std::string Narrow(const std::u16string& text)
{
    // Cuts each 16-bit unit down to one char, which loses nothing as long as the text is ASCII, as
    // the stems and digits used here are.
    return std::string(text.begin(), text.end());
}

// One context for both sides: the GUI's device and ImGui's renderer share the EGL context.
struct PeerScene
{
    // Holds the graphics context. It is created in Start, and is still alive while the
    // destructor's body runs, because members are destroyed after that body.
    std::unique_ptr<rendering_test::Scene> scene;
    GUIStyle labelStyle;
    GUIStyle buttonStyle;
    GUIOwnerState owner;
    std::vector<GUIContent> labels;
    std::vector<GUIContent> buttons;

    // Returns false after marking the benchmark as skipped, and the caller must then leave without
    // entering its loop. On success the styles and contents are complete, so Repaint does no
    // set-up of its own.
    bool Start(benchmark::State& state)
    {
        // Each benchmark run makes a new PeerScene, but the class registration belongs to the
        // process and is done once.
        static bool s_FontRegistered = false;
        if (!s_FontRegistered)
        {
            s_FontRegistered = true;
            RegisterFontClass();
        }
        scene = std::make_unique<rendering_test::Scene>(3, kSize, kSize);
        if (!scene->Started())
        {
            state.SkipWithError(scene->Error().c_str());
            return false;
        }
        // Old drawing state is dropped first, then the two clip materials are supplied, and only
        // then is the drawing code installed.
        ResetGUIDrawing();
        SetGUITextureClipMaterial(Material::CreateMaterial(scene->LoadShader("Internal-GUITextureClip.shader"), 13));
        SetGUITextClipMaterial(Material::CreateMaterial(scene->LoadShader("Internal-GUITextureClipText.shader"), 13));
        InstallGUIDrawing();
        GetEngineModuleHooks().screenWidth = &BenchScreenSize;
        GetEngineModuleHooks().screenHeight = &BenchScreenSize;
        // Destroying before creating gives every run a fresh GUI state, whatever an earlier run
        // left.
        DestroyGUIState();
        CreateGUIState();
        // Discards generated text meshes, so that text is built afresh with the font made below.
        TextMeshGenerator::Flush();

        // A font of 6-pixel glyphs on a white alpha texture, as big as ImGui's built-in one.
        Texture2D* white =
            BuildTexture(4, 4, kTexFormatAlpha8, [](uint8_t* p, int, int, int, int) { p[0] = 255; }, false);
        Font* font = static_cast<Font*>(ProduceObject(Font::kClassId, 0, 40, kCreateObjectDefault));
        // Defaults go in first, because the setters below change single fields on top of them.
        font->SetDefaultValues();
        font->SetFontSize(7);
        font->SetLineSpacingField(9.0f);
        font->SetAscent(7.0f);
        // The space has an empty glyph box and only moves the pen on by 7 pixels.
        font->AddCharacterInfo(Rectf(), Rectf(0.0f, 0.0f, 7.0f, 0.0f), ' ', false, 7, 0, 7.0f);
        // Every glyph maps the whole white texture onto a box 6 wide and 7 high, so characters are
        // solid blocks with a one-pixel gap at an advance of 7. A label of eight characters takes
        // 56 pixels and fits its 60-pixel control.
        auto addGlyph = [font](int c) {
            font->AddCharacterInfo(Rectf(0, 0, 1, 1), Rectf(0, 0, 6, -7), c, false, 7, 0, 7.0f);
        };
        // Lower-case letters and digits are enough for the texts made by Numbered; a new stem with
        // other characters would need more glyphs.
        for (int c = 'a'; c <= 'z'; ++c)
            addGlyph(c);
        for (int c = '0'; c <= '9'; ++c)
            addGlyph(c);
        // Comes after the last glyph is added, so that the lookup covers them all.
        font->RebuildCharacterLookup();
        Material* fontMaterial = Material::CreateMaterial(scene->LoadShader("Font.shader"), 0);
        static FastPropertyName s_MainTex("_MainTex");
        fontMaterial->SetTexture(s_MainTex.index, white);
        // The font refers to its material by instance ID, not by pointer.
        font->GetDefaultMaterialPPtr().SetInstanceID(fontMaterial->GetInstanceID());

        Texture2D* background = BuildTexture(16, 16, kTexFormatRGBA32, [](uint8_t* p, int x, int, int, int) {
            // A red ramp from 0 to 240 across the 16 columns, so the background is not one flat
            // colour when its parts are stretched.
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = 128;
            p[2] = 64;
            p[3] = 255;
        }, false);
        labelStyle.m_Font = font->GetInstanceID();
        labelStyle.m_Normal.textColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
        // Copied after the font and text colour are set, so both styles share them. What follows
        // changes only the button.
        buttonStyle = labelStyle;
        buttonStyle.m_Normal.background = background->GetInstanceID();
        // Four pixels on each side keep the corners unscaled. In a control 9 pixels high that
        // leaves a single row for the stretched middle.
        buttonStyle.m_Border = RectOffset{4, 4, 4, 4};
        buttonStyle.m_Alignment = 4; // middle centre, as ImGui centres a button's label
        for (int i = 0; i < kPairs; ++i)
        {
            GUIContent label;
            label.text = Numbered(u"label", i);
            labels.push_back(label);
            GUIContent button;
            button.text = Numbered(u"go", i);
            buttons.push_back(button);
        }
        return true;
    }

    // Runs one whole repaint event through the GUI, from the device's BeginFrame to its EndFrame.
    // There is no present, so no buffer swap enters the time. Every control gets an explicit
    // rectangle, so no layout pass comes before it.
    void Repaint()
    {
        GfxDevice& device = GetGfxDevice();
        device.BeginFrame();
        // Selects the back buffer as the target instead of a render texture.
        RenderTexture::SetActive(nullptr);
        GUIState& gui = GetGUIState();
        InputEvent event;
        event.type = kInputRepaint;
        // The point (30, 8) lies inside control 0, which is a label, so no button is drawn as
        // hovered. ImGui is given the same position.
        event.mousePosition[0] = 30.0f;
        event.mousePosition[1] = 8.0f;
        // Must come before the clip state and GUI begin, since the next line already dereferences
        // currentEvent.
        gui.SetupEvent(event);
        gui.clipState.BeginOnGUI(*gui.currentEvent);
        gui.BeginOnGUI(owner);
        for (int i = 0; i < kPairs; ++i)
        {
            // Pair i uses cells 2i and 2i + 1. With eight columns, labels fall in the even columns
            // and buttons in the odd ones.
            GUI::DoLabel(gui, ControlRect(2 * i), labels[i], labelStyle);
            GUI::DoButton(gui, ControlRect(2 * i + 1), buttons[i], buttonStyle);
        }
        // Closed in the reverse order of the begin calls, while the current event is still set.
        gui.EndOnGUI();
        gui.clipState.EndOnGUI(*gui.currentEvent);
        device.EndFrame();
    }

    // Also runs when Start failed partway. The hooks are cleared so the engine does not go on
    // reporting this benchmark's screen size, and cached GUI and text data is released while the
    // context still exists.
    ~PeerScene()
    {
        GetEngineModuleHooks().screenWidth = nullptr;
        GetEngineModuleHooks().screenHeight = nullptr;
        TextMeshGenerator::Flush();
        DestroyGUIState();
        ResetGUIDrawing();
    }
};

void BM_GUIRepaint400Controls(benchmark::State& state)
{
    PeerScene s;
    if (!s.Start(state))
        return;
    for (auto _ : state)
        s.Repaint();
}
BENCHMARK(BM_GUIRepaint400Controls)->Unit(benchmark::kMicrosecond);

void BM_GUIRepaint400ControlsFinished(benchmark::State& state)
{
    PeerScene s;
    if (!s.Start(state))
        return;
    for (auto _ : state)
    {
        s.Repaint();
        // Blocks until the GL has completed all the commands, so rasterising is inside the
        // measured time.
        glFinish();
    }
}
BENCHMARK(BM_GUIRepaint400ControlsFinished)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A plain ES 3 renderer of ImGui's draw data: one program, one vertex array, the font atlas.
class ImGuiES3Renderer
{
public:
    // Needs a current ES 3 context and an existing ImGui context, whose font atlas it uploads. It
    // has to succeed before Draw is called.
    bool Start(std::string& error)
    {
        static const char* kVertex = "#version 300 es\n"
                                     "uniform mat4 u_Projection;\n"
                                     "layout(location = 0) in vec2 a_Position;\n"
                                     "layout(location = 1) in vec2 a_UV;\n"
                                     "layout(location = 2) in vec4 a_Color;\n"
                                     "out vec2 v_UV;\n"
                                     "out vec4 v_Color;\n"
                                     "void main() {\n"
                                     "  v_UV = a_UV;\n"
                                     "  v_Color = a_Color;\n"
                                     "  gl_Position = u_Projection * vec4(a_Position, 0.0, 1.0);\n"
                                     "}\n";
        static const char* kFragment = "#version 300 es\n"
                                       "precision mediump float;\n"
                                       "uniform sampler2D u_Texture;\n"
                                       "in vec2 v_UV;\n"
                                       "in vec4 v_Color;\n"
                                       "out vec4 o_Color;\n"
                                       "void main() { o_Color = v_Color * texture(u_Texture, v_UV); }\n";
        const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, error);
        const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragment, error);
        if (vs == 0 || fs == 0)
            return false;
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vs);
        glAttachShader(m_Program, fs);
        glLinkProgram(m_Program);
        // The shaders are attached, so GL only marks them for deletion here and frees them
        // together with the program.
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        if (!linked)
        {
            error = "the ImGui renderer's program did not link";
            return false;
        }
        m_Projection = glGetUniformLocation(m_Program, "u_Projection");
        m_Sampler = glGetUniformLocation(m_Program, "u_Texture");

        glGenVertexArrays(1, &m_VertexArray);
        glGenBuffers(1, &m_Vertices);
        glGenBuffers(1, &m_Indices);
        // The vertex array records the attribute pointers and the index buffer binding, so Draw
        // has only to bind it again. The GL_ARRAY_BUFFER binding is not part of it: Draw uploads
        // through the binding left here, so nothing may rebind that target in between.
        glBindVertexArray(m_VertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_Vertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        const GLsizei stride = sizeof(ImDrawVert);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
        // The colour is four bytes, normalised so that 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
        glBindVertexArray(0);

        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // The pixels belong to the atlas, so they are not freed here.
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        glGenTextures(1, &m_FontTexture);
        glBindTexture(GL_TEXTURE_2D, m_FontTexture);
        // GL's default minifying filter expects mipmaps. With the single level uploaded below, the
        // texture would be incomplete without this setting.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Stores the GL texture name in ImGui's opaque ID. ImGui copies it into its draw commands,
        // and Draw casts it back.
        ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(m_FontTexture)));
        return glGetError() == GL_NO_ERROR;
    }

    // Sets the state it depends on at every call, then walks the command lists in order, since
    // later commands are blended over earlier ones.
    void Draw(const ImDrawData& data)
    {
        const ImVec2 origin = data.DisplayPos;
        const ImVec2 size = data.DisplaySize;
        glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_SCISSOR_TEST);
        // A column-major orthographic matrix with y pointing down. For a 512-pixel display at the
        // origin, y = 0 maps to 1 and y = 512 to -1, while x = 0 maps to -1.
        const float l = origin.x, r = origin.x + size.x, t = origin.y, b = origin.y + size.y;
        const float projection[16] = {2.0f / (r - l), 0, 0, 0, 0, 2.0f / (t - b), 0, 0, 0, 0, -1.0f, 0,
                                      (r + l) / (l - r), (t + b) / (b - t), 0, 1.0f};
        glUseProgram(m_Program);
        glUniformMatrix4fv(m_Projection, 1, GL_FALSE, projection);
        glUniform1i(m_Sampler, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(m_VertexArray);
        // ImGui can be built with 16-bit or 32-bit indices, so the type follows the size of
        // ImDrawIdx.
        const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        for (int n = 0; n < data.CmdListsCount; ++n)
        {
            const ImDrawList* list = data.CmdLists[n];
            // Replaces the contents for each list. The buffer names stay the same, so the vertex
            // array's pointers remain valid, and the index offsets of the commands count from the
            // start of their own list.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size) * sizeof(ImDrawVert),
                         list->VtxBuffer.Data, GL_STREAM_DRAW);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size) * sizeof(ImDrawIdx),
                         list->IdxBuffer.Data, GL_STREAM_DRAW);
            for (const ImDrawCmd& cmd : list->CmdBuffer)
            {
                // A command with a callback carries no triangles to draw, and callbacks are not
                // run here.
                if (cmd.UserCallback != nullptr)
                    continue;
                // The clip rectangle holds two corners, not a size, in display coordinates, so the
                // origin is taken off both.
                const float x0 = cmd.ClipRect.x - origin.x, y0 = cmd.ClipRect.y - origin.y;
                const float x1 = cmd.ClipRect.z - origin.x, y1 = cmd.ClipRect.w - origin.y;
                // An empty rectangle draws nothing, and a negative width or height would be a GL
                // error in glScissor.
                if (x1 <= x0 || y1 <= y0)
                    continue;
                // GL measures the scissor from the bottom edge, ImGui from the top. A clip from y
                // = 10 to 30 on a 512-pixel display becomes a lower edge of 482 and a height of
                // 20.
                glScissor(static_cast<GLint>(x0), static_cast<GLint>(size.y - y1), static_cast<GLsizei>(x1 - x0),
                          static_cast<GLsizei>(y1 - y0));
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
                // The last argument is a byte offset into the bound index buffer: with 16-bit
                // indices, an IdxOffset of 6 becomes 12. No vertex offset is applied, and
                // ImGuiPeer does not set the back-end flag that would let ImGui use one.
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                               reinterpret_cast<void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))));
            }
        }
        glBindVertexArray(0);
        // Switched off so that the last command's rectangle does not cut later clears or draws.
        glDisable(GL_SCISSOR_TEST);
    }

    // The context must still be current here. GL ignores the name 0 in the other delete calls, so
    // a renderer whose Start failed early can be destroyed too.
    ~ImGuiES3Renderer()
    {
        if (m_Program != 0)
            glDeleteProgram(m_Program);
        glDeleteTextures(1, &m_FontTexture);
        glDeleteBuffers(1, &m_Vertices);
        glDeleteBuffers(1, &m_Indices);
        glDeleteVertexArrays(1, &m_VertexArray);
    }

private:
    // Returns 0 on failure, which GL never gives to a valid shader, and puts the reason in error.
    static GLuint Compile(GLenum type, const char* source, std::string& error)
    {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled)
        {
            error = "an ImGui renderer shader did not compile";
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    GLuint m_Program = 0;
    GLint m_Projection = -1;
    GLint m_Sampler = -1;
    GLuint m_VertexArray = 0;
    GLuint m_Vertices = 0;
    GLuint m_Indices = 0;
    GLuint m_FontTexture = 0;
};

// ImGui's side: one undecorated window over the screen, the same grid of labels and buttons.
struct ImGuiPeer
{
    // Converted once in the constructor, so building strings is not part of the measured frame.
    std::vector<std::string> labels;
    std::vector<std::string> buttons;

    ImGuiPeer()
    {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // There is no platform back end to fill in size, time and mouse, so they are set by hand
        // once and stay the same for every frame.
        io.DisplaySize = ImVec2(static_cast<float>(kSize), static_cast<float>(kSize));
        // A null name keeps ImGui from reading or writing a settings file.
        io.IniFilename = nullptr;
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = ImVec2(30.0f, 8.0f);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // The results are not used; the call makes ImGui build its font atlas, which NewFrame
        // needs even when no renderer uploads it.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int i = 0; i < kPairs; ++i)
        {
            labels.push_back(Narrow(Numbered(u"label", i)));
            buttons.push_back(Narrow(Numbered(u"go", i)));
        }
    }
    ~ImGuiPeer() { ImGui::DestroyContext(); }

    // Builds and finalises one frame without any GL call. The returned data belongs to ImGui and
    // holds until the next NewFrame, so it must be drawn or dropped before then.
    ImDrawData* Frame()
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(kSize), static_cast<float>(kSize)));
        ImGui::Begin("controls", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        for (int i = 0; i < kPairs; ++i)
        {
            const Rectf label = ControlRect(2 * i);
            // Cursor positions are relative to the window. The window sits at (0, 0), so they
            // equal the screen positions used on the GUI's side.
            ImGui::SetCursorPos(ImVec2(label.x, label.y));
            ImGui::TextUnformatted(labels[i].c_str());
            const Rectf button = ControlRect(2 * i + 1);
            ImGui::SetCursorPos(ImVec2(button.x, button.y));
            // The label is also the button's ID, and the number in it keeps all 200 IDs distinct
            // within the window.
            ImGui::Button(buttons[i].c_str(), ImVec2(button.width, button.height));
        }
        ImGui::End();
        ImGui::Render();
        return ImGui::GetDrawData();
    }
};

void BM_ImGuiFrame400Controls(benchmark::State& state)
{
    // The same scene as the GUI's side, so both run against the same driver.
    rendering_test::Scene scene(3, kSize, kSize);
    if (!scene.Started())
    {
        state.SkipWithError(scene.Error().c_str());
        return;
    }
    ImGuiPeer peer;
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Frame());
}
BENCHMARK(BM_ImGuiFrame400Controls)->Unit(benchmark::kMicrosecond);

void BM_ImGuiFrame400ControlsDrawnES3(benchmark::State& state)
{
    rendering_test::Scene scene(3, kSize, kSize);
    if (!scene.Started())
    {
        state.SkipWithError(scene.Error().c_str());
        return;
    }
    // The order of the locals matters: the renderer reads ImGui's font atlas in Start, so the peer
    // comes first. Destruction runs backwards, so the GL objects go before the ImGui context, and
    // both before the scene's graphics context.
    ImGuiPeer peer;
    ImGuiES3Renderer renderer;
    std::string error;
    if (!renderer.Start(error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        // The frame's data is drawn at once, before the next call to Frame replaces it.
        renderer.Draw(*peer.Frame());
        glFinish();
    }
}
BENCHMARK(BM_ImGuiFrame400ControlsDrawnES3)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
