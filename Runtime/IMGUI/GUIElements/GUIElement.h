#pragma once
// The legacy screen-space GUI: components whose transform position is read in normalized
// screen coordinates. Enabled elements are listed in one process-wide registry that every
// camera's GUI layer draws and hit-tests; enabling and disabling only queue records, which the
// next GUI layer pass applies in order.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Scene/Behaviour.h"

class GUIElement : public Behaviour
{
public:
    static constexpr int kClassId = 133;
    static const char* GetClassStringStatic() { return "GUIElement"; }
    GUIElement(MemoryLabel label, int mode);
    ~GUIElement() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(const Vector2f& screenPoint, const Rectf& cameraRect);
    // The z of the transform's local position: larger draws later and wins hit tests.
    float GetDepth();
};

class GUIManager
{
public:
    void QueueAdd(int32_t instanceID) { m_Pending.emplace_back(uint8_t(1), instanceID); }
    void QueueRemove(int32_t instanceID) { m_Pending.emplace_back(uint8_t(0), instanceID); }
    // Applies the records in order and empties the queue.
    void ApplyPending();
    const std::set<int32_t>& GetElements() const { return m_Elements; }
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    std::set<int32_t> m_Elements;
    std::vector<std::pair<uint8_t, int32_t>> m_Pending;
};

// Registers the abstract GUIElement (133) once; before RegisterAllClasses.
void RegisterGUIElementClass();

// Null before the GUI layer class started it and after its clean-up.
GUIManager* GetGUIManagerPtr();
void CreateGUIManager();
void DestroyGUIManager();

// The world position (x, y) and the x and y of the world rotation-and-scale diagonal.
bool GetGUIElementPlacement(Component& component, Vector2f& position, Vector2f& scale);
