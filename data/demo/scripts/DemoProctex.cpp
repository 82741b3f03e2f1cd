/*
 * Recolours one procedural material at a fixed frame and logs what happens around that step.
 * Update compares the frame count with kProctexFrame: the frame before it logs the output count,
 * the frame itself finds the material, queues the colour and asks for a rebuild, and other frames
 * do nothing. No state is kept between calls, so the frame number alone decides what runs.
 */
#include "data/demo/scripts/DemoProctex.h"

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace Demo
{
namespace
{
constexpr int32_t kProctexFrame = 100;

void LogProctex(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

// Returns the first procedural material whose name matches exactly, or null when none does, which
// the caller must check.
ProceduralMaterial* FindBricks()
{
    std::vector<Object*> materials;
    FindAllObjectsOfClass(ProceduralMaterial::kClassId, &materials, true);
    for (Object* object : materials)
        if (std::strcmp(object->GetName(), "DemoBricks") == 0)
            return static_cast<ProceduralMaterial*>(object);
    return nullptr;
}

struct DemoProctex : MovraEngine::MovraBehaviour
{
    void Update()
    {
        const int32_t frame = MovraEngine::Time::get_frameCount();
        // What the load cost: 0 when every output came from the asset cache of an earlier run.
        if (frame == kProctexFrame - 1)
            LogProctex(FormatString("DemoProctex: frame %d, %llu procedural outputs computed", frame,
                                    static_cast<unsigned long long>(KitGetComputedOutputCount())));
        if (frame != kProctexFrame)
            return;
        ProceduralMaterial* bricks = FindBricks();
        if (bricks == nullptr)
        {
            LogProctex("DemoProctex found no DemoBricks material");
            return;
        }
        ProctexValue green;
        green.scalar[0] = 0.25f;
        green.scalar[1] = 0.62f;
        green.scalar[2] = 0.3f;
        green.scalar[3] = 1.0f;
        // The value is queued before the request, so the generation asked for next has the new
        // colour waiting.
        bricks->QueueInputValue("color", green);
        bricks->RequestGeneration();
        LogProctex(FormatString("DemoProctex: frame %d DemoBricks colour %.2f %.2f %.2f, rebuilding", kProctexFrame,
                                static_cast<double>(green.scalar[0]), static_cast<double>(green.scalar[1]),
                                static_cast<double>(green.scalar[2])));
    }
};

tressel::ClassDef<DemoProctex, MovraEngine::MovraBehaviour> s_DemoProctex(
    "Game.dll", "Demo", "DemoProctex", [](tressel::ClassBuilder<DemoProctex>& c) {
        c.Method<&DemoProctex::Update>("Update");
    });
} // namespace
} // namespace Demo

// An empty body is enough: a call from elsewhere makes the linker keep this source file, and with
// it the static s_DemoProctex that defines the class.
void RegisterDemoProctex() {}
