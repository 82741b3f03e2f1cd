// Cameras:
//   gameobject ... components=Camera,... [camera="path:N;clear:N;background:r,g,b,a;depth:F;ortho:size;
//              mask:bits;near:F;far:F;rect:x,y,w,h"]
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
// Each entry of camera= is parsed to numbers first and then handed to the setter its key picks.
// The first bad entry ends with false, though the entries before it have already reached the
// camera.
bool ApplyCamera(GameObjectLine& line)
{
    const int lineNumber = line.lineNumber;
    Camera* camera = dynamic_cast<Camera*>(line.gameObject.FindComponentDerived(Camera::kClassId));
    if (camera == nullptr)
        return Fail(lineNumber, "camera= needs a Camera component");
    // SplitSettings sorts by key, so the setters run in alphabetical order and not as written:
    // near:1;far:50 sets far before near.
    for (const auto& entry : SplitSettings(line.fields["camera"]))
    {
        float v[4] = {0, 0, 0, 0};
        const bool color = entry.first == "background";
        const bool rect = entry.first == "rect";
        // Background and rect take four numbers, any other key one: rect:0,0,0.5,1 fills all of v,
        // depth:2 only v[0]. An unknown key is parsed here too, so with a text value it is
        // reported as a bad value, not as unknown.
        if (!ParseReals(entry.second, color || rect ? 4 : 1, v))
            return Fail(lineNumber, "bad camera value " + entry.first);
        if (rect)
            camera->SetNormalizedViewportRect(Rectf(v[0], v[1], v[2], v[3]));
        else if (entry.first == "path")
            camera->SetRenderingPathSetting(static_cast<int>(v[0]));
        else if (entry.first == "clear")
            camera->SetClearFlags(static_cast<int>(v[0]));
        else if (color)
            camera->SetBackgroundColor(ColorRGBAf(v[0], v[1], v[2], v[3]));
        else if (entry.first == "depth")
            camera->SetDepth(v[0]);
        else if (entry.first == "ortho")
        {
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(v[0]);
        }
        else if (entry.first == "mask")
            camera->SetCullingMask(static_cast<uint32_t>(v[0]));
        else if (entry.first == "near")
            camera->SetNear(v[0]);
        else if (entry.first == "far")
            camera->SetFar(v[0]);
        else
            return Fail(lineNumber, "unknown camera value " + entry.first);
    }
    return true;
}

[[maybe_unused]] const bool s_CamerasRegistered =
    RegisterGameObjectFields({"camera"}, GameObjectStage::kPlaced, ApplyCamera);
} // namespace
} // namespace demodata
