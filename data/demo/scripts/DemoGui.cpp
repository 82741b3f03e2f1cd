#include "data/demo/scripts/DemoGui.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
const char kParagraph[] = "This window is laid out automatically: rows, wrapped text and a button.";

struct DemoGui : MovraEngine::MovraBehaviour
{
    int32_t taps;
    MovraEngine::Rect windowRect;
    MovraEngine::GUIStyle* paragraph;
    MovraEngine::AsyncOperation* consent;

    void Start()
    {
        using namespace MovraEngine;
        windowRect = Rect(8.0f, 30.0f, 250.0f, 166.0f);
        // Asking at start: answered at once when the kinds count as authorised, else the
        // engine's consent dialog waits for a tap.
        consent = Application::RequestUserAuthorization(UserAuthorization::WebCam);
    }

    void Update()
    {
        using namespace MovraEngine;
        if (consent == nullptr || !consent->get_isDone())
            return;
        consent = nullptr;
        Debug::Log(tressel::NewString(Application::HasUserAuthorization(UserAuthorization::WebCam)
                                          ? "DemoGui: camera allowed"
                                          : "DemoGui: camera denied"));
    }

    void OnGUI()
    {
        using namespace MovraEngine;
        if (GUI::get_skin() == nullptr)
            return;
        // The built-in window style keeps its title inside the top padding; lift it onto the bar.
        GUI::get_skin()->get_window()->set_contentOffset(Vector2(0.0f, -18.0f));
        const tressel::Method* method = tressel::FindMethod(tressel::ObjectClass(this), "DrawWindow", 1).method;
        auto* function = static_cast<GUI::WindowFunction*>(
            tressel::CreateDelegate(tressel::ClassOf<GUI::WindowFunction>(), this, method));
        windowRect = GUI::Window(7, windowRect, function, tressel::NewString("Immediate-mode GUI"));
    }

    // The window's content, laid out: the count, a wrapped paragraph, the button, and the
    // rest of the window as free room.
    void DrawWindow(int32_t)
    {
        using namespace MovraEngine;
        if (paragraph == nullptr)
        {
            paragraph = GUIStyle::New();
            paragraph->set_wordWrap(true);
            paragraph->GetState(0)->set_textColor(Color(0.9f, 0.9f, 0.9f, 1.0f));
            paragraph->get_padding()->set_top(2);
            paragraph->get_padding()->set_bottom(2);
        }
        // Other GUI code (the game's frame-rate label) sizes the shared label style, and windows
        // run after every script's pass: back to the font's size here.
        GUI::get_skin()->get_label()->set_fontSize(0);
        const std::string count = "Taps: " + std::to_string(taps);
        GUILayout::Label(tressel::NewString(count.c_str()), nullptr);
        GUIContent* text = GUIContent::New();
        text->set_text(tressel::NewString(kParagraph));
        GUILayout::Label(text, paragraph, nullptr);
        if (GUILayout::Button(tressel::NewString("Tap me"), nullptr))
        {
            ++taps;
            const std::string line = "DemoGui: button clicked (" + std::to_string(taps) + ")";
            Debug::Log(tressel::NewString(line.c_str()));
        }
        GUILayout::FillSpace();
    }
};

tressel::ClassDef<DemoGui, MovraEngine::MovraBehaviour> s_DemoGui("Game.dll", "Demo", "DemoGui",
                                                                  [](tressel::ClassBuilder<DemoGui>& c) {
    c.Field("taps", &DemoGui::taps, tressel::kFieldPrivate);
    c.Field("windowRect", &DemoGui::windowRect, tressel::kFieldPrivate);
    c.Field("paragraph", &DemoGui::paragraph, tressel::kFieldPrivate);
    c.Field("consent", &DemoGui::consent, tressel::kFieldPrivate);
    c.Method<&DemoGui::Start>("Start");
    c.Method<&DemoGui::Update>("Update");
    c.Method<&DemoGui::OnGUI>("OnGUI");
    c.Method<&DemoGui::DrawWindow>("DrawWindow");
});
} // namespace
} // namespace Demo

void RegisterDemoGui() { MovraEngine::RegisterMovraEngineIMGUI(); }
