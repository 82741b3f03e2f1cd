#pragma once
// CanvasGroup: fades every canvas-UI item below it and carries the interaction flags that the
// managed UI reads; tells the hierarchy below when it changes.
#include "Runtime/Scene/Behaviour.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
public:
    static constexpr int kClassId = 225;
    static const char* GetClassStringStatic() { return "CanvasGroup"; }
    CanvasGroup(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override { NotifyChanged(); }
    void RemoveFromManager() override { NotifyChanged(); }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Alpha, "m_Alpha", 0x800);
        transfer.Transfer(m_Interactable, "m_Interactable", 0x800);
        transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts", 0x800);
        transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups", 0x800);
        transfer.Align();
    }

    float GetAlpha() const { return m_Alpha; }
    // Kept in 0 ... 1; reaches the renderers at the next notification.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable != 0; }
    void SetInteractable(bool value) { m_Interactable = value ? 1 : 0; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts != 0; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups != 0; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value ? 1 : 0; }

    // The product of the enabled groups' alphas from `from` up to (not including) `stop` (null:
    // past the root), times start; a group that ignores its parents ends the walk without start.
    static float GetInheritedAlpha(Transform* from, Transform* stop, float start);
    void NotifyChanged();

private:
    float m_Alpha;
    uint8_t m_Interactable;
    uint8_t m_BlocksRaycasts;
    uint8_t m_IgnoreParentGroups;
};
} // namespace UI
