/*
 * Runs one create, inspect and destroy pass in Start: components go onto a fresh object by name
 * and by type, are read back as one array and joined into a log line. The static class definitions
 * publish both behaviours under the image name they share.
 */
#include "data/demo/scripts/DemoObjects.h"

#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr const char* kObjectsImage = "Game.dll";

void LogObjects(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Null reads as empty text, so a missing name logs as "".
std::string ObjectsText(tressel::String* text) { return text != nullptr ? tressel::StringToUtf8(text) : std::string(); }

// The behaviour the demo adds by type.
struct DemoObjectsHelper : MovraEngine::MovraBehaviour
{
};

struct DemoObjects : MovraEngine::MovraBehaviour
{
    void Start()
    {
        using namespace MovraEngine;
        GameObject* made = GameObject::New();
        made->AddComponent(tressel::NewString("Light"));
        made->AddComponent<DemoObjectsHelper>();
        std::string names;
        // Asked for by the base type, so the list is not limited to the two kinds added above.
        tressel::ArrayOf<Component*>* components = made->GetComponents(TypeOfClass<Component>());
        // The counter is unsigned like length, while the index operator is given a signed value; a
        // null array leaves the list of names empty.
        for (uint32_t i = 0; components != nullptr && i < components->length; ++i)
            names += (i ? ", " : "") + ObjectsText((*components)[static_cast<int32_t>(i)]->ToString());
        LogObjects(FormatString("DemoObjects made \"%s\": %s", ObjectsText(made->get_name()).c_str(), names.c_str()));
        // Logs "Can't add component because class 'NoSuchComponent' doesn't exist!" and adds nothing.
        made->AddComponent(tressel::NewString("NoSuchComponent"));
        // The made light would light the level: the object goes once it has been logged.
        MovraEngine::Object::Destroy(made);
    }
};

// No builder function: the helper has no methods or fields to publish.
tressel::ClassDef<DemoObjectsHelper, MovraEngine::MovraBehaviour> s_DemoObjectsHelper(kObjectsImage, "Demo",
                                                                                      "DemoObjectsHelper");
tressel::ClassDef<DemoObjects, MovraEngine::MovraBehaviour> s_DemoObjects(
    kObjectsImage, "Demo", "DemoObjects",
    [](tressel::ClassBuilder<DemoObjects>& c) { c.Method<&DemoObjects::Start>("Start"); });
} // namespace
} // namespace Demo

void RegisterDemoObjects() {}
