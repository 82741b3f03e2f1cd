/*
 * Exercises textures from a script: render targets, pixels set by hand, image files and reading
 * back. Start builds the top view camera and the two quads and tries the image loads; Update then
 * borrows a pooled texture every frame and counts how often the same one returns. At one fixed
 * frame Update calls ReadBack, which needs the target made in Start and reports the count gathered
 * so far. Failures along the way mostly end up as words in a log line, so the log is where to look
 * for the outcome.
 */
#include "data/demo/scripts/DemoTextures.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/FormatString.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
constexpr const char* kTexturesImage = "Game.dll";
constexpr int32_t kTopViewSize = 256;
constexpr int32_t kGradientSize = 64;
// Counted in calls of Update, not in seconds, which leaves the top camera many frames to draw
// before its target is read.
constexpr int32_t kReadBackFrame = 60;
// Texture format number of 24-bit RGB.
constexpr int32_t kFormatRGB24 = 3;
constexpr int32_t kFormatDXT5 = 12;

void LogTextures(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Turns a null managed string into an empty one, so callers can append to the result without a
// test.
std::string ManagedText(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : std::string(); }

// A quad facing the main camera at a place of the level, showing the texture unlit.
void ShowOnQuad(MovraEngine::Texture* texture, const char* name, MovraEngine::Vector3 position)
{
    using namespace MovraEngine;
    GameObject* quad = GameObject::CreatePrimitive(PrimitiveType::Quad);
    if (!MovraEngine::Object::op_Implicit(quad))
        return;
    quad->set_name(tressel::NewString(name));
    quad->get_transform()->set_position(position);
    quad->get_transform()->set_localScale(Vector3(0.9f, 0.9f, 0.9f));
    MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString("Unlit/Texture"));
    auto* renderer = static_cast<Renderer*>(quad->get_renderer());
    // The quad already exists at this point, so a missing shader or renderer leaves it in the
    // level with its default look.
    if (!MovraEngine::Object::op_Implicit(shader) || !MovraEngine::Object::op_Implicit(renderer))
    {
        LogTextures(FormatString("DemoTextures: no unlit texture shader for %s", name));
        return;
    }
    MovraEngine::Material* material = MovraEngine::Material::New(shader);
    material->set_mainTexture(texture);
    // Setting the material can throw a managed exception. Catching it here lets Start go on to the
    // gradient and the image loads.
    try
    {
        renderer->set_material(material);
    }
    catch (const tressel::ManagedException& exception)
    {
        // Builds without the renderer's material call keep the quad with its default look.
        tressel::Exception* object = exception.GetObject();
        LogTextures(FormatString("DemoTextures: %s keeps its default material (%s)", name,
                                 object != nullptr ? ManagedText(object->message).c_str() : ""));
    }
}

struct DemoTextures : MovraEngine::MovraBehaviour
{
    MovraEngine::RenderTexture* topView;
    MovraEngine::RenderTexture* firstTemporary;
    // Goes up at the top of Update, so the first frame counts as 1.
    int32_t frames;
    // Frame 1 only stores the texture to compare with. If the pool returns that one every time,
    // the count is 59 when frame 60 reports it.
    int32_t temporaryReuses;

    void Start()
    {
        using namespace MovraEngine;
        // The top view: depth 24, four samples where the device has multisampled targets
        // (the texture falls back to one sample elsewhere).
        topView = RenderTexture::New(kTopViewSize, kTopViewSize, 24);
        topView->set_antiAliasing(4);
        GameObject* holder = GameObject::New("Top Camera");
        Camera* camera = holder->AddComponent<Camera>();
        holder->get_transform()->set_position(Vector3(0.0f, 14.0f, 0.0f));
        // Turned 90 degrees about x, the camera looks straight down from its height of 14.
        holder->get_transform()->set_rotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
        camera->set_depth(-2.0f);
        camera->set_targetTexture(topView);
        ShowOnQuad(topView, "TopViewQuad", Vector3(-0.55f, 2.15f, -2.0f));

        // A 64 x 64 gradient: red across, green up.
        MovraEngine::Texture2D* gradient = MovraEngine::Texture2D::New(kGradientSize, kGradientSize);
        auto* colors = tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), kGradientSize * kGradientSize);
        // Pixels lie row by row: x = 1, y = 2 goes to index 2 * 64 + 1 = 129. Dividing by 63, the
        // last index, makes the far edge reach exactly 1.0.
        for (int32_t y = 0; y < kGradientSize; ++y)
            for (int32_t x = 0; x < kGradientSize; ++x)
                (*colors)[y * kGradientSize + x] = Color(x / 63.0f, y / 63.0f, 0.5f, 1.0f);
        gradient->SetPixels(colors);
        // SetPixels changes the texture's own pixel data; Apply sends it on to the graphics
        // device, so it has to come before the quad can show the gradient.
        gradient->Apply();
        ShowOnQuad(gradient, "GradientQuad", Vector3(0.55f, 2.15f, -2.0f));

        // A PNG of the raw data folder.
        const std::string path = ManagedText(Application::get_streamingAssetsPath()) + "/textures/ring.png";
        // A file that can't be opened is not an error here: the iterators meet at once and the
        // vector stays empty.
        std::ifstream file(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto* data = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i)
            (*data)[static_cast<int32_t>(i)] = bytes[i];
        // The 2 x 2 size is only a starting size. With no file LoadImage is skipped, and the log
        // then shows "failed (2x2)".
        MovraEngine::Texture2D* loaded = MovraEngine::Texture2D::New(2, 2);
        const bool ok = !bytes.empty() && loaded->LoadImage(data);
        // The same file into a DXT5 texture: a device that takes DXT gets it compressed.
        auto* compressed =
            static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
        compressed->Construct(4, 4, kFormatDXT5, true);
        // Tested apart from the first load, so one can fail while the other succeeds. Both read
        // the same managed array.
        const bool compressedOk = !bytes.empty() && compressed->LoadImage(data);
        LogTextures(FormatString("DemoTextures: gradient %dx%d, loaded %s %s (%dx%d), compressed load %s (format %d)",
                                 gradient->get_width(), gradient->get_height(), "ring.png", ok ? "ok" : "failed",
                                 loaded->get_width(), loaded->get_height(), compressedOk ? "ok" : "failed",
                                 compressed->get_format()));
    }

    void Update()
    {
        using namespace MovraEngine;
        ++frames;
        // A temporary texture for this frame only: the pool hands back the same one each time.
        RenderTexture* temporary = RenderTexture::GetTemporary(128, 128, 0);
        if (MovraEngine::Object::op_Implicit(temporary))
        {
            // Compares the object itself, not its size or content. A different texture is not
            // counted and does not replace the first one.
            if (firstTemporary == nullptr)
                firstTemporary = temporary;
            else if (temporary == firstTemporary)
                ++temporaryReuses;
            // The texture goes back before the frame's work ends; without this the pool would have
            // to supply another one next frame and the count would stay at 0.
            RenderTexture::ReleaseTemporary(temporary);
        }
        if (frames == kReadBackFrame)
            ReadBack();
    }

    void ReadBack()
    {
        using namespace MovraEngine;
        // ReadPixels reads from the active render texture, so the top view is made active for the
        // copy and the earlier target put back right after. Encoding needs only the copy and can
        // wait until then.
        RenderTexture* previous = RenderTexture::get_active();
        RenderTexture::set_active(topView);
        auto* copy = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
        copy->Construct(kTopViewSize, kTopViewSize, kFormatRGB24, false);
        copy->ReadPixels(Rect(0.0f, 0.0f, kTopViewSize, kTopViewSize), 0, 0);
        RenderTexture::set_active(previous);
        tressel::ArrayOf<uint8_t>* png = copy->EncodeToPNG();
        // A null result counts as 0 bytes. The output file is still opened, so it is left empty
        // and the log reports 0.
        const int32_t size = png != nullptr ? static_cast<int32_t>(tressel::ArrayLength(png)) : 0;
        const std::string path = ManagedText(Application::get_persistentDataPath()) + "/demo-topview.png";
        std::ofstream out(path, std::ios::binary);
        if (size > 0)
            out.write(reinterpret_cast<const char*>(png->Items()), size);
        LogTextures(FormatString("DemoTextures: frame %d top view %dx%d read back, %d PNG bytes written%s; "
                                 "pool reused the temporary texture %d times",
                                 frames, copy->get_width(), copy->get_height(), size, out ? "" : " (write failed)",
                                 temporaryReuses));
    }
};

// Start and Update are registered because the run time calls them by name. ReadBack is called
// directly from Update and needs no entry.
tressel::ClassDef<DemoTextures, MovraEngine::MovraBehaviour> s_DemoTextures(
    kTexturesImage, "Demo", "DemoTextures", [](tressel::ClassBuilder<DemoTextures>& c) {
        c.Method<&DemoTextures::Start>("Start");
        c.Method<&DemoTextures::Update>("Update");
    });
} // namespace
} // namespace Demo

// An empty body is enough: calling it ties this object file into the program, and the static
// s_DemoTextures above then registers the class.
void RegisterDemoTextures() {}
