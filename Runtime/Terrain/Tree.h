#pragma once
// Tree: the component on tree prefabs and their instances. Before its game object's mesh
// renderer is drawn it hands the renderer the wind at the tree, in the tree's own space, as
// "_Wind".
#include "Runtime/Objects/Component.h"

class Tree : public Component
{
public:
    static constexpr int kClassId = 193;
    static const char* GetClassStringStatic() { return "Tree"; }
    Tree(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // The bit of "OnWillRenderObject".
    uint32_t GetSupportedMessages() override { return 16; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
    }

    void OnWillRenderObject();
};

// Adds the class registration of Tree (class ID 193) and its "OnWillRenderObject" handler.
void RegisterTreeClass();
