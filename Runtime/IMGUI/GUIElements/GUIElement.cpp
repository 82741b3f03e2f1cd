/*
 * Keeps the process-wide registry of screen-space elements, along with the placement helpers that
 * drawing and hit testing share. Enabling, disabling or destroying an element appends its instance
 * ID to a queue, and ApplyPending folds that queue into the set that the GUI passes walk. The
 * registry holds IDs, not pointers, so its users resolve each ID again at the time of use. While
 * no registry exists, elements skip queueing.
 */
#include "Runtime/IMGUI/GUIElements/GUIElement.h"

#include "Runtime/Maths/Matrix3x3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"

namespace
{
GUIManager* g_GUIManager = nullptr;

Transform* GUIElementTransform(Component& component)
{
    GameObject* go = component.GetGameObject();
    return go != nullptr ? dynamic_cast<Transform*>(go->GetTransform()) : nullptr;
}
}

GUIManager* GetGUIManagerPtr()
{
    return g_GUIManager;
}

void CreateGUIManager()
{
    if (g_GUIManager == nullptr)
        g_GUIManager = new GUIManager();
}

void DestroyGUIManager()
{
    delete g_GUIManager;
    g_GUIManager = nullptr;
}

void GUIManager::ApplyPending()
{
    // Order decides the outcome: add 7 then remove 7 leaves 7 out, the reverse leaves it listed.
    // Inserting a listed ID or erasing an absent one changes nothing.
    for (const auto& record : m_Pending)
    {
        if (record.first == 1)
            m_Elements.insert(record.second);
        else
            m_Elements.erase(record.second);
    }
    m_Pending.clear();
}

GUIElement::GUIElement(MemoryLabel label, int mode) : Behaviour(label, mode) {}

GUIElement::~GUIElement()
{
    // The registry must not keep listing a destroyed element.
    if (IsAddedToManager() && g_GUIManager != nullptr)
        g_GUIManager->QueueRemove(GetInstanceID());
}

void GUIElement::AddToManager()
{
    if (g_GUIManager != nullptr)
        g_GUIManager->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (g_GUIManager != nullptr)
        g_GUIManager->QueueRemove(GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& p, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // A rect of zero width or height contains no point.
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

float GUIElement::GetDepth()
{
    Transform* t = GUIElementTransform(*this);
    // Local z orders elements while placement uses the world position, so moving a parent in z
    // does not reorder its children.
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}

bool GetGUIElementPlacement(Component& component, Vector2f& position, Vector2f& scale)
{
    Transform* t = GUIElementTransform(component);
    // On failure the outputs stay unwritten, so callers must test the result first.
    if (t == nullptr)
        return false;
    const Vector3f p = t->GetPosition();
    // The diagonal of the world rotation-and-scale matrix, rotation left in.
    const Matrix3x3f rs = t->GetWorldRotationAndScale();
    position = Vector2f(p.x, p.y);
    scale = Vector2f(rs.Get(0, 0), rs.Get(1, 1));
    return true;
}
