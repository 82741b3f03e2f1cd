#pragma once
// The camera component that draws the registered screen-space GUI elements on top of what its
// camera rendered, in depth order, and answers which element lies under a screen point.
#include "Runtime/IMGUI/GUIElements/GUIElement.h"
#include "Runtime/Scene/Behaviour.h"

class Camera;

class GUILayer : public Behaviour
{
public:
    static constexpr int kClassId = 92;
    static const char* GetClassStringStatic() { return "GUILayer"; }
    GUILayer(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

    void RenderGUIElements();
    // The topmost element under the screen point, or null.
    GUIElement* HitTest(const Vector2f& screenPosition);

    // The camera rendering's step: draws the enabled GUI layer of the camera's game object.
    static void RenderCameraGUILayer(Camera& camera);
};

// Registers GUILayer (92); its start-up creates the element registry and its clean-up
// destroys it. Before RegisterAllClasses.
void RegisterGUILayerClass();
