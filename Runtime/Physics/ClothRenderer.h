#pragma once
// ClothRenderer: draws the InteractiveCloth of its game object. When the kit has written new
// results it takes them over, uploads the channels the shader asks for (those the cloth has)
// into its own dynamic vertex buffer and keeps the cloth's bounds; the vertices are in world
// space, so it draws with the identity matrix. While no camera sees it, it can pause the cloth.
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/AABB.h"

class InteractiveCloth;
class VBO;

class ClothRenderer : public Renderer
{
public:
    static constexpr int kClassId = 161;
    static const char* GetClassStringStatic() { return "ClothRenderer"; }
    enum
    {
        kRendererCloth = 3
    };

    ClothRenderer(MemoryLabel label, int mode) : Renderer(kRendererCloth, label, mode) {}
    ~ClothRenderer() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Renderer::Transfer(transfer);
        transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
    }

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool value) { m_PauseWhenNotVisible = value; }
    bool IsPausedByMe() const { return m_PausedByMe; }
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    const AABB& GetClothBounds() const { return m_Bounds; }
    VBO* GetVertexBuffer() const { return m_VBO; }

    // Takes the kit's results over and refreshes the bounds.
    void UpdateCloth();
    void UpdateBounds();
    // Uploads the requested channels the cloth has; the channels uploaded.
    uint32_t UploadVertices(uint32_t requestedChannels);
    // Channels the cloth can give: position, normal and colour always, the others when their
    // buffer covers every vertex rendering reads.
    static uint32_t AvailableChannels(InteractiveCloth& cloth);

private:
    InteractiveCloth* GetCloth();
    void CreateVertexBuffer();

    bool m_PauseWhenNotVisible = true;
    VBO* m_VBO = nullptr;
    uint32_t m_UploadedChannels = 0;
    AABB m_Bounds;
    bool m_PausedByMe = false;
    bool m_ClothBoundsDirty = true;
};

void RegisterClothRendererClass();
