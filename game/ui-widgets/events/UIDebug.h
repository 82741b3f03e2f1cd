#pragma once
// The toolkit's on-screen log: lines logged while the game runs are drawn in the top-left
// corner with the immediate-mode GUI (the last 21, oldest first); with ray debugging on and
// nothing logged, the path of the object under the pointer is shown instead. Outside play
// mode lines go to the engine log. It also outlines a bounds box with red debug lines.
#include "game/ui-toolkit/GrowList.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIDebug : MovraEngine::MovraBehaviour
{
    static constexpr const char* kObjectName = "_XUI Debug";
    static constexpr const char* kSeparator = ", ";
    static constexpr const char* kHoverPrefix = "Hovered: ";
    static constexpr int32_t kMaxLines = 21;

    static bool rayDebug;
    static GrowList<tressel::String*>* lines;
    static UIDebug* instance;

    static bool get_RayDebug() { return rayDebug; }
    static void set_RayDebug(bool value);
    static void CreateInstance();
    static GrowList<tressel::String*>* Lines();
    // The values' texts joined by the separator; a null value raises.
    static void Log(tressel::ArrayOf<tressel::Object*>* values);
    static void LogLine(tressel::String* text);
    // The box's outline in x and y at its centre's depth: four red debug lines of one frame.
    static void DrawBounds(MovraEngine::Bounds bounds);

    void OnGUI();
};

namespace detail
{
void LinkUIDebug();
}
} // namespace XUI
