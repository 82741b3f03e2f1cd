#pragma once
// SkinnedMeshRenderer: draws a mesh deformed by its bone transforms and blend-shape weights.
// Every frame the renderers in the skin list (visible, enabled, active) are skinned on the
// worker threads straight into their own vertex buffer, the skin buffer; drawing then uses
// that buffer with the mesh's sub-meshes. A renderer drawn before it was skinned this frame
// is skinned on the spot.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinMeshInfo.h"

class VBO;
class GPUSkinningInfo;

// Flags of one skinning pass.
enum SkinPassFlags
{
    kSkinPassBake = 1,        // never create or fill the skin buffer
    kSkinPassToCPUBuffer = 2, // write into the renderer's CPU buffer instead
    kSkinPassRootAtOrigin = 4,
    kSkinPassAllowGPU = 8,
};

enum { kRendererSkinnedMesh = 2 };

// What follows a skinned mesh's vertices (a skinned cloth): the cloth pass hands it the skinned
// vertices, root at the origin, and it writes its own back into them before they are uploaded.
class SkinnedMeshFollower
{
public:
    virtual void SetSkinnedBuffers(void* positions, void* normals, void* tangents, int stride) = 0;

protected:
    ~SkinnedMeshFollower() = default;
};

// The bone matrices of one renderer driven by an Animator skeleton, computed by the animation
// module's job: record.baseMatrix points at rootMatrix, so a filled job is not moved.
struct AnimatorSkinJob
{
    BoneMatrixJobRecord record{};
    Matrix4x4f rootMatrix;
};

class SkinnedMeshRenderer : public Renderer
{
public:
    static constexpr int kClassId = 137;
    static const char* GetClassStringStatic() { return "SkinnedMeshRenderer"; }
    SkinnedMeshRenderer(MemoryLabel label, int mode) : Renderer(kRendererSkinnedMesh, label, mode) {}
    ~SkinnedMeshRenderer() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void Deactivate(int operation) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateSceneRegistration() override;

    // Script-facing state.
    void SetBones(const std::vector<int32_t>& transformIDs);
    std::vector<int32_t> GetBones() const;
    void SetSharedMesh(int32_t meshID);
    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    Mesh* GetMesh() const { return m_Mesh.Get(); }
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality) { m_Quality = quality; }
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    AABB GetLocalBounds();
    void SetLocalBounds(const AABB& bounds);
    bool IsBoundsDirty() const { return m_DirtyAABB; }
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);
    int GetBlendShapeCount() const { return static_cast<int>(m_BlendShapeCount); }
    Transform* GetActualRootBone();
    // Writes the current skin into `target`: positions, normals, first UV set and the
    // sub-meshes' indices of the shared mesh, relative to the renderer's own transform.
    void BakeMesh(Mesh& target);
    void SetRootBone(int32_t transformID) { m_RootBone = PPtr<Transform>(transformID); }
    // Bones per vertex actually used: the quality level's blend weights for quality 0.
    int GetBonesPerVertex() const;

    // The frame pass over the skin list (main pass) or the cloth pass; the renderers skinned
    // are appended to `skinned` when given.
    static void UpdateAll(bool mainPass, std::vector<SkinnedMeshRenderer*>* skinned);
    static void UpdateAllFrame() { UpdateAll(true, nullptr); }
    // Uploads what the cloth pass skinned (and its followers wrote back) into the skin buffers
    // of the given renderers, those the cloth pass answered.
    static void UploadClothSkins(const std::vector<SkinnedMeshRenderer*>& renderers);
    // The follower, skinned in the cloth pass instead of the main pass; null for none.
    void SetClothFollower(SkinnedMeshFollower* follower) { m_ClothFollower = follower; }
    SkinnedMeshFollower* GetClothFollower() const { return m_ClothFollower; }
    // With a job given, bone matrices that come from an Animator skeleton are left to that job
    // (its pose is null when there is none to run); without one they are computed at once.
    bool PrepareSkin(uint32_t channels, int flags, SkinMeshInfo& info, AnimatorSkinJob* job = nullptr);
    // lastGPU: the last record of the pass that skins on the GPU (the device runs its queue).
    void SubmitSkin(SkinMeshInfo& info, uint32_t fence, int flags, bool lastGPU = false);
    bool SkinImmediately(uint32_t channels);

    // Skin-list state.
    bool IsInSkinList() const { return m_InSkinList; }
    static int GetSkinListLength();
    // The skin list in its order, from the front.
    static SkinnedMeshRenderer* GetSkinListFront();
    SkinnedMeshRenderer* GetNextInSkinList() const { return m_SkinNext; }
    VBO* GetSkinBuffer() const { return m_SkinBuffer; }
    // The device's GPU skinning object, once the renderer skinned on the GPU.
    GPUSkinningInfo* GetGPUSkinning() const { return m_GPUSkinning; }
    bool NeedsSkin() const { return m_NeedsSkin; }

    // Message reactions.
    void OnMeshModified() { m_MeshModified = true; }
    void OnMeshDeleted();

    // The mesh's bones are mapped onto the nodes of an Animator's skeleton.
    bool HasSkeletonMapping() const { return m_AnimatorMapped; }

protected:
    void UpdateLocalAABB() override;

private:
    void UpdateCachedMesh();
    void UpdateSkinListMembership(bool active);
    bool UpdateSkinBuffer(bool skinned, bool blending, bool gpu, int flags);
    bool GetBoneWorldMatrices(Matrix4x4f* out, int count);
    // The Animator (above or at this renderer) whose skeleton serves `count` bones when the
    // renderer lists no bone transforms, once the mesh's bone hashes mapped onto its nodes;
    // null when the bones are transforms or no mapping can be made.
    Object* StrippedAnimator(int count);
    // Forgets the mapping and stops listening to its Animator.
    void DropSkeletonMapping();
    static void OnAnimatorEvent(void* userData, Object* animator, int eventNumber);
    bool CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out);
    void DeleteSkinBuffer();
    bool IsActiveInHierarchy();

    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    PPtr<Mesh> m_Mesh;
    std::vector<PPtr<Transform>> m_Bones;
    // The skeleton node of each bone under a stripped Animator, for the Animator and mesh
    // they were mapped for (a failed mapping is not tried again for the same pair).
    std::vector<uint16_t> m_AnimatorNodes;
    int32_t m_AnimatorID = 0;
    int32_t m_AnimatorMeshID = 0;
    bool m_AnimatorMapped = false;
    std::vector<float> m_BlendShapeWeights;
    PPtr<Transform> m_RootBone;
    AABB m_AABB;
    bool m_DirtyAABB = true;

    Mesh* m_CachedMesh = nullptr;
    uint32_t m_BlendShapeCount = 0;
    bool m_SkinVisible = false;
    VBO* m_SkinBuffer = nullptr;
    // Whether the skin buffer was made as a GPU skinning target (stream 0 static).
    bool m_SkinBufferOnGPU = false;
    GPUSkinningInfo* m_GPUSkinning = nullptr;
    std::vector<uint8_t> m_CPUSkinBuffer;
    uint32_t m_SkinChannels = 0;
    bool m_MeshModified = false;
    bool m_NeedsSkin = false;
    bool m_InSkinList = false;
    SkinnedMeshRenderer* m_SkinPrevious = nullptr;
    SkinnedMeshRenderer* m_SkinNext = nullptr;
    SkinnedMeshFollower* m_ClothFollower = nullptr;
};

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality", 0x800);
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
    {
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.BeginField("m_AABB", "AABB", &m_AABB, 0);
        TransferMeshVector3(transfer, m_AABB.m_Center, "m_Center");
        TransferMeshVector3(transfer, m_AABB.m_Extent, "m_Extent");
        if constexpr (TransferFunction::kIsTypeTree)
            transfer.EndField();
        transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
        transfer.Align();
    }
}

// Adds the class registration of SkinnedMeshRenderer (class ID 137), its message handlers
// and the player's per-frame skinning pass.
void RegisterSkinnedMeshRendererClass();
