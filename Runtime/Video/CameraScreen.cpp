#include "Runtime/Video/CameraScreen.h"

#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Video/WebCamTexture.h"

namespace CameraScreen
{
bool HasCamera()
{
    return !WebCamTexture::GetDevices().empty();
}

int32_t PlayOnRenderer(Object* component)
{
    const std::vector<WebCamTexture::Device> devices = WebCamTexture::GetDevices();
    auto* self = dynamic_cast<Component*>(component);
    GameObject* holder = self != nullptr ? self->GetGameObject() : nullptr;
    auto* renderer = holder != nullptr ? dynamic_cast<Renderer*>(holder->FindComponentDerived(Renderer::kClassId)) : nullptr;
    Material* material = renderer != nullptr ? renderer->GetMaterialInstance(0) : nullptr;
    if (devices.empty() || material == nullptr)
        return 0;
    auto* camera = dynamic_cast<WebCamTexture*>(ProduceObject(WebCamTexture::kClassId, 0, 40, kCreateObjectDefault));
    if (camera == nullptr)
        return 0;
    camera->SetDeviceName(devices[0].name);
    static FastPropertyName s_MainTex("_MainTex");
    material->SetTexture(s_MainTex.index, camera);
    camera->Play();
    return camera->GetInstanceID();
}

bool FrameShown(int32_t cameraID, std::string& deviceName, int& width, int& height)
{
    auto* camera = dynamic_cast<WebCamTexture*>(FindObjectByInstanceId(cameraID));
    if (camera == nullptr || !camera->IsUpdated())
        return false;
    deviceName = camera->GetDeviceName();
    width = camera->GetDataWidth();
    height = camera->GetDataHeight();
    return true;
}
} // namespace CameraScreen
