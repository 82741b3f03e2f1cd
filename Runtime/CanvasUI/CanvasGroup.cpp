/*
 * Keeps a group's alpha in range and tells the hierarchy below when the group changes. Receivers
 * pull the result themselves: the broadcast carries no data, and GetInheritedAlpha() walks up the
 * parents to collect it. The setters do not notify, so a caller that changes a value has to call
 * NotifyChanged() afterwards for it to show.
 */
#include "Runtime/CanvasUI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(UI::CanvasGroup)

namespace UI
{
CanvasGroup::CanvasGroup(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Alpha(1.0f), m_Interactable(1), m_BlocksRaycasts(1), m_IgnoreParentGroups(0)
{
}

void CanvasGroup::SetAlpha(float alpha)
{
    m_Alpha = std::min(std::max(alpha, 0.0f), 1.0f);
}

float CanvasGroup::GetInheritedAlpha(Transform* from, Transform* stop, float start)
{
    float a = 1.0f;
    for (Transform* t = from; t != nullptr && t != stop; t = t->GetParent())
    {
        GameObject* go = t->GetGameObject();
        CanvasGroup* group = go != nullptr ? dynamic_cast<CanvasGroup*>(go->FindComponentExact(kClassId)) : nullptr;
        if (group == nullptr || !group->GetEnabled())
            continue;
        // Alphas 0.5 and 0.8 with a start of 0.5 give 0.2; if the 0.8 group ignores its parents,
        // the result is 0.4.
        a *= group->m_Alpha;
        if (group->GetIgnoreParentGroups())
            return a;
    }
    return a * start;
}

void CanvasGroup::NotifyChanged()
{
    GameObject* go = GetGameObject();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = GetTransformOf(go))
    {
        MessageData none;
        t->BroadcastMessage(kCanvasGroupChanged, none);
    }
}

void CanvasGroup::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    if ((mode & 0x5) != 0x5)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Transfer() writes the field directly and bypasses the setter, so the range is enforced again
    // here: 1.5 becomes 1.
    SetAlpha(m_Alpha);
}
} // namespace UI
