/*
 * Draws the registered elements for one camera and finds the front one under a screen point. Class
 * start-up creates the registry and clean-up destroys it, so both passes check that it exists.
 * RenderGUIElements applies the queued changes, sorts by depth and draws what the camera's culling
 * mask admits. HitTest walks the set as the last applied queue left it and compares depths as it
 * goes.
 */
#include "Runtime/IMGUI/GUIElements/GUILayer.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(GUILayer)

namespace GUILayerUnit
{
void RegisterRecord()
{
    // The base record has to exist before RegisterClass names it as the parent.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(GUILayer::kClassId, Behaviour::kClassId, GUILayer::GetClassStringStatic(), sizeof(GUILayer),
                  &ProduceObjectOf<GUILayer>, false);
}

void StartUp()
{
    CreateGUIManager();
}

void CleanUp()
{
    DestroyGUIManager();
}

Camera* LayerCamera(GUILayer& layer)
{
    GameObject* go = layer.GetGameObject();
    return go != nullptr ? dynamic_cast<Camera*>(go->FindComponentExact(Camera::kClassId)) : nullptr;
}

bool OnLayer(GUIElement& element, uint32_t mask)
{
    GameObject* go = element.GetGameObject();
    const uint32_t layer = go != nullptr ? go->GetLayer() : 0;
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Layer
    // 3 tests bit value 8.
    return layer < 32 && (mask & (1u << layer)) != 0;
}
} // namespace GUILayerUnit

GUILayer::GUILayer(MemoryLabel label, int mode) : Behaviour(label, mode) {}

void GUILayer::RenderGUIElements()
{
    GUIManager* manager = GetGUIManagerPtr();
    if (manager == nullptr)
        return;
    manager->ApplyPending();
    if (manager->GetElements().empty())
        return;
    std::vector<std::pair<float, GUIElement*>> sorted;
    for (int32_t id : manager->GetElements())
    {
        // An ID that no longer resolves to an element is skipped.
        if (GUIElement* element = dynamic_cast<GUIElement*>(PPtrResolve(id)))
            sorted.emplace_back(element->GetDepth(), element);
    }
    // Ascending depth puts larger z on top. std::sort promises no order among equal depths, so
    // overlapping elements need distinct z values for a fixed result.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Camera* camera = GUILayerUnit::LayerCamera(*this);
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetRenderTargetRect(true);
    for (const auto& entry : sorted)
    {
        if (GUILayerUnit::OnLayer(*entry.second, mask))
            entry.second->RenderGUIElement(cameraRect);
    }
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    GUIManager* manager = GetGUIManagerPtr();
    Camera* camera = GUILayerUnit::LayerCamera(*this);
    if (manager == nullptr || camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPosition.x, screenPosition.y, camera->GetNear()));
    // Stated as a negated conjunction so that a NaN coordinate is rejected too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf cameraRect = camera->GetRenderTargetRect(true);
    const Rectf& window = GetRenderManager().GetWindowRect();
    // The viewport fraction is spread over the window: 0.25 across a width of 800 gives x = 200.
    const Vector2f point(window.width * viewport.x, window.height * viewport.y);
    // Clears bit 2, so elements on layer 2 can be drawn but are never hit.
    const uint32_t mask = camera->GetCullingMask() & ~4u;
    GUIElement* best = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (int32_t id : manager->GetElements())
    {
        GUIElement* element = dynamic_cast<GUIElement*>(PPtrResolve(id));
        if (element == nullptr || !GUILayerUnit::OnLayer(*element, mask) || !element->HitTest(point, cameraRect))
            continue;
        const float depth = element->GetDepth();
        // The strict comparison keeps the first of equal depths, which is the lowest ID because
        // the set iterates in ascending order.
        if (depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

void GUILayer::RenderCameraGUILayer(Camera& camera)
{
    GameObject* go = camera.GetGameObject();
    GUILayer* layer = go != nullptr ? dynamic_cast<GUILayer*>(go->FindComponentDerived(kClassId)) : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUIElements();
}

void RegisterGUILayerClass()
{
    AddClassRegistration(GUILayer::kClassId, &GUILayerUnit::RegisterRecord, &GUILayerUnit::StartUp, nullptr,
                         &GUILayerUnit::CleanUp);
}
