#include "data/demo/scripts/DemoGui.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
struct DemoGui : MovraEngine::MovraBehaviour
{
    int32_t taps;

    void OnGUI()
    {
        using namespace MovraEngine;
        // The count sits on a box beside the button, so that it reads over the sky.
        const std::string count = "Taps: " + std::to_string(taps);
        GUISkin* skin = GUI::get_skin();
        if (skin == nullptr)
            return;
        GUI::Box(Rect(144.0f, 34.0f, 96.0f, 32.0f), GUIContent::get_none(), skin->get_box());
        // Other GUI code (the game's frame-rate label) sizes the shared label style: back to the font's size.
        GUIStyle* label = skin->get_label();
        label->set_fontSize(0);
        GUI::Label(Rect(154.0f, 38.0f, 84.0f, 24.0f), tressel::NewString(count.c_str()), label);
        if (GUI::Button(Rect(16.0f, 34.0f, 120.0f, 32.0f), tressel::NewString("Tap me")))
        {
            ++taps;
            const std::string line = "DemoGui: button clicked (" + std::to_string(taps) + ")";
            Debug::Log(tressel::NewString(line.c_str()));
        }
    }
};

tressel::ClassDef<DemoGui, MovraEngine::MovraBehaviour> s_DemoGui("Game.dll", "Demo", "DemoGui",
                                                                  [](tressel::ClassBuilder<DemoGui>& c) {
    c.Field("taps", &DemoGui::taps, tressel::kFieldPrivate);
    c.Method<&DemoGui::OnGUI>("OnGUI");
});
} // namespace
} // namespace Demo

void RegisterDemoGui() { MovraEngine::RegisterMovraEngineIMGUI(); }
