/*
 * Puts either a live camera or a still test pattern on the first material of a component's
 * renderer. Both paths look the material up through the component's game object and then set their
 * texture as _MainTex. PlayOnRenderer hands back an instance ID instead of a pointer, and
 * FrameShown looks the camera up by that ID on each call.
 */
#include "Runtime/Video/CameraScreen.h"

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Runtime/Video/WebCamTexture.h"
#include "platform/media/CameraCapture.h"

namespace CameraScreen
{
bool HasCamera()
{
    return !WebCamTexture::GetDevices().empty();
}

namespace
{
// The first material of the renderer on the component's game object, as an instance of its own.
Material* ScreenMaterial(Object* component)
{
    auto* self = dynamic_cast<Component*>(component);
    // Each step passes null on, so a component that is null or has no renderer ends as a null
    // material, and callers need a single test.
    GameObject* holder = self != nullptr ? self->GetGameObject() : nullptr;
    auto* renderer = holder != nullptr ? dynamic_cast<Renderer*>(holder->FindComponentDerived(Renderer::kClassId)) : nullptr;
    return renderer != nullptr ? renderer->GetMaterialInstance(0) : nullptr;
}

// The size the camera textures ask for by default.
constexpr int kPatternWidth = 160;
constexpr int kPatternHeight = 120;
} // namespace

int32_t PlayOnRenderer(Object* component)
{
    const std::vector<WebCamTexture::Device> devices = WebCamTexture::GetDevices();
    Material* material = ScreenMaterial(component);
    // Tested before ProduceObject, so a missing camera or material leaves no texture object
    // behind.
    if (devices.empty() || material == nullptr)
        return 0;
    auto* camera = dynamic_cast<WebCamTexture*>(ProduceObject(WebCamTexture::kClassId, 0, 40, kCreateObjectDefault));
    if (camera == nullptr)
        return 0;
    // The name must be set before Play, which opens the capture by looking this name up again.
    camera->SetDeviceName(devices[0].name);
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, camera);
    camera->Play();
    return camera->GetInstanceID();
}

bool ShowTestPattern(Object* component)
{
    Material* material = ScreenMaterial(component);
    if (material == nullptr)
        return false;
    Object* made = ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault);
    auto* texture = dynamic_cast<Texture2D*>(made);
    if (texture == nullptr)
    {
        // The object can exist although the cast failed; nothing else refers to it, so it is
        // destroyed here.
        if (made != nullptr)
            DestroyObjectNoChecks(made);
        return false;
    }
    texture->InitTexture(kPatternWidth, kPatternHeight, kTexFormatRGBA32, kTextureInitKeepData, 1);
    std::vector<ColorRGBA32> pixels(static_cast<size_t>(kPatternWidth) * kPatternHeight);
    for (int y = 0; y < kPatternHeight; ++y)
        for (int x = 0; x < kPatternWidth; ++x)
        {
            const uint32_t word = CameraCapture::TestPatternPixel(x, y, kPatternWidth, kPatternHeight, -1);
            // Rows are packed without gaps: x 5, y 2 lands at 2 * 160 + 5 = 325. The word has
            // alpha in its top byte, so 0xFF102030 gives the arguments 16, 32, 48, 255.
            pixels[static_cast<size_t>(y) * kPatternWidth + x] =
                ColorRGBA32(static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 24));
        }
    texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    texture->Apply(false, false);
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, texture);
    return true;
}

bool FrameShown(int32_t cameraID, std::string& deviceName, int& width, int& height)
{
    auto* camera = dynamic_cast<WebCamTexture*>(FindObjectByInstanceId(cameraID));
    // On false the three outputs keep what the caller had in them.
    if (camera == nullptr || !camera->IsUpdated())
        return false;
    deviceName = camera->GetDeviceName();
    width = camera->GetDataWidth();
    height = camera->GetDataHeight();
    return true;
}
} // namespace CameraScreen
