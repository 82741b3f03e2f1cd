/*
 * Draws meshes deformed by bones and blend shapes, and keeps their bounds in step with the bones.
 * Visible, enabled renderers on active objects sit in a global linked list that UpdateAll walks,
 * in a main pass and a separate pass for renderers followed by a cloth. PrepareSkin turns one
 * renderer into a SkinMeshInfo record and SubmitSkin sends that to the device, for the GPU or the
 * processor. Bone matrices come from the listed transforms, or from an Animator's skeleton when
 * none are listed. Render skins on the spot when the list pass has not done so, and BakeMesh
 * reuses the same preparation to write into another mesh.
 */
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Meshes/BlendshapePropertyBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace SkinnedMeshRendererUnit
{
// Weights at or below this take no part in the skin.
constexpr float kActiveBlendShapeWeight = 0.0001f;
// The channels a skinned stream may hold: positions, normals and tangents.
constexpr uint32_t kSkinnedStreamChannels = 0x23;

// Head of an intrusive list linked through the renderers themselves. UpdateSkinListMembership is
// the one place that changes the head, the links and the length, and it keeps them consistent.
SkinnedMeshRenderer* g_SkinListHead = nullptr;
int g_SkinListLength = 0;

// The receiver must have been passed as an Object pointer, since the cast from void* starts there.
// A receiver of another class gives null and the handlers ignore it.
SkinnedMeshRenderer* SkinnedRendererOf(void* receiver)
{
    return dynamic_cast<SkinnedMeshRenderer*>(static_cast<Object*>(receiver));
}

void OnSkinnedMeshModified(void* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = SkinnedRendererOf(receiver))
        renderer->OnMeshModified();
}

void OnSkinnedRendererTransformChanged(void* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = SkinnedRendererOf(receiver))
        renderer->MarkTransformDirty();
}

void OnSkinnedMeshDeleted(void* receiver, int, MessageData&)
{
    if (SkinnedMeshRenderer* renderer = SkinnedRendererOf(receiver))
        renderer->OnMeshDeleted();
}

// The base class record has to exist before a class can be registered under it.
void RegisterSkinnedMeshRendererRecord()
{
    if (FindClassRecord(Renderer::kClassId) == nullptr)
        EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(SkinnedMeshRenderer::kClassId, Renderer::kClassId, SkinnedMeshRenderer::GetClassStringStatic(),
                  sizeof(SkinnedMeshRenderer), &ProduceObjectOf<SkinnedMeshRenderer>, false);
    RegisterRenamedField("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterRenamedField("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
}

void InitializeSkinnedMeshRendererClass()
{
    RegisterMessageHandler(SkinnedMeshRenderer::kClassId, kDidModifyMesh, &OnSkinnedMeshModified,
                           kDidModifyMesh.parameterType);
    RegisterMessageHandler(SkinnedMeshRenderer::kClassId, kTransformChanged, &OnSkinnedRendererTransformChanged,
                           kMessageParameterInt);
    RegisterMessageHandler(SkinnedMeshRenderer::kClassId, kDidDeleteMesh, &OnSkinnedMeshDeleted,
                           kDidDeleteMesh.parameterType);
    // Gives the player loop its entry to per-frame skinning without a direct dependency on this
    // class.
    GetEngineModuleHooks().skinnedMeshUpdateAll = &SkinnedMeshRenderer::UpdateAllFrame;
    RegisterBlendshapePropertyBinding();
}

void CleanupSkinnedMeshRendererClass()
{
    // Cleared only while it still points here, so a hook installed by someone else survives.
    if (GetEngineModuleHooks().skinnedMeshUpdateAll == &SkinnedMeshRenderer::UpdateAllFrame)
        GetEngineModuleHooks().skinnedMeshUpdateAll = nullptr;
    AnimationBindingRegistry::Get().Unregister(kBindBlendShapeWeight, &GetBlendshapePropertyBinding());
}

// The box must already hold a valid range or the inverted infinite one, from which the first box
// added simply takes over.
void GrowMinMax(MinMaxAABB& box, const AABB& add)
{
    const Vector3f lo = add.m_Center - add.m_Extent;
    const Vector3f hi = add.m_Center + add.m_Extent;
    box.m_Min = Vector3f(std::min(box.m_Min.x, lo.x), std::min(box.m_Min.y, lo.y), std::min(box.m_Min.z, lo.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, hi.x), std::max(box.m_Max.y, hi.y), std::max(box.m_Max.z, hi.z));
}

// Recognises the inverted infinite box that CalculateBoneBounds starts from, and bones that
// influence no vertex. One infinite corner is enough.
bool IsEmptyBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) ||
           (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// Must not be given an empty box: infinity minus infinity would make the centre not a number.
AABB ToCenterExtent(const MinMaxAABB& box)
{
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

// Up to this many bone matrices live on the stack while bounds are computed.
constexpr int kStackBoneMatrices = 31;

// Avoids a heap allocation for small skeletons. The pointer from For lives no longer than this
// object, and a later call with a larger count may move the heap storage.
struct BoneMatrixScratch
{
    Matrix4x4f onStack[kStackBoneMatrices];
    std::vector<Matrix4x4f> onHeap;
    Matrix4x4f* For(int count)
    {
        if (count <= kStackBoneMatrices)
            return onStack;
        onHeap.resize(size_t(count));
        return onHeap.data();
    }
};
} // namespace SkinnedMeshRendererUnit

using namespace SkinnedMeshRendererUnit;

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    UpdateSkinListMembership(false);
    DropSkeletonMapping();
    // The reference is resolved again and compared before the cached pointer is followed, so a
    // mesh that no longer resolves is not touched.
    if (m_CachedMesh != nullptr && m_Mesh.Get() == m_CachedMesh)
        m_CachedMesh->RemoveObjectUser(this);
    DeleteSkinBuffer();
}

// Without a device the pointers are just dropped, as there is nothing left to delete them through.
void SkinnedMeshRenderer::DeleteSkinBuffer()
{
    if (m_SkinBuffer != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteVBO(m_SkinBuffer);
    m_SkinBuffer = nullptr;
    if (m_GPUSkinning != nullptr && IsGfxDeviceCreated())
        GetGfxDevice().DeleteGPUSkinningInfo(m_GPUSkinning);
    m_GPUSkinning = nullptr;
}

void SkinnedMeshRenderer::OnAfterLoad(int mode)
{
    // Null on devices without GPU skinning; the renderer then always skins on the CPU.
    if (m_GPUSkinning == nullptr && IsGfxDeviceCreated())
        m_GPUSkinning = GetGfxDevice().CreateGPUSkinningInfo();
    Renderer::OnAfterLoad(mode);
    UpdateCachedMesh();
    UpdateSkinListMembership(IsActiveInHierarchy());
    MarkTransformDirty();
    // Runs after UpdateCachedMesh, which sets the channel count. Loaded weights are kept, missing
    // ones become 0 and surplus ones are cut off.
    m_BlendShapeWeights.resize(m_BlendShapeCount, 0.0f);
}

void SkinnedMeshRenderer::SetDefaultValues()
{
    Renderer::SetDefaultValues();
    m_AABB = AABB();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
}

void SkinnedMeshRenderer::Deactivate(int operation)
{
    Renderer::Deactivate(operation);
    // Passing false takes the renderer off the list whatever its visibility and enabled flags say.
    UpdateSkinListMembership(false);
    DropSkeletonMapping();
}

bool SkinnedMeshRenderer::IsActiveInHierarchy()
{
    GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && gameObject->IsActive();
}

// Brings the cached pointer in line with m_Mesh and moves the user registration from the old mesh
// to the new one. The channel count and skeleton mapping are refreshed even when the pointer is
// unchanged, because the same mesh may have new contents.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh != m_CachedMesh)
    {
        // Makes the next pass upload the new mesh into the skin buffer, or into the GPU source
        // data.
        m_MeshModified = true;
        if (m_CachedMesh != nullptr)
            m_CachedMesh->RemoveObjectUser(this);
        m_CachedMesh = mesh;
        if (mesh != nullptr)
            mesh->AddObjectUser(this);
        SetBoundsDirty();
        MarkTransformDirty();
    }
    m_BlendShapeCount = mesh != nullptr ? uint32_t(mesh->GetBlendShapeChannelCount()) : 0u;
    DropSkeletonMapping();
}

// The mesh is going away, so the pointer is forgotten without unregistering from it. The zero
// count also keeps weight access from using stale channels.
void SkinnedMeshRenderer::OnMeshDeleted()
{
    m_CachedMesh = nullptr;
    m_BlendShapeCount = 0;
}

void SkinnedMeshRenderer::SetBones(const std::vector<int32_t>& transformIDs)
{
    m_Bones.clear();
    for (int32_t id : transformIDs)
        m_Bones.push_back(PPtr<Transform>(id));
    // Listed bones take precedence over an Animator, so a mapping is useless once there are any.
    // With an empty list it stays valid.
    if (!m_Bones.empty())
        DropSkeletonMapping();
}

std::vector<int32_t> SkinnedMeshRenderer::GetBones() const
{
    std::vector<int32_t> ids;
    for (const PPtr<Transform>& bone : m_Bones)
        ids.push_back(bone.GetInstanceID());
    return ids;
}

void SkinnedMeshRenderer::SetSharedMesh(int32_t meshID)
{
    m_Mesh = PPtr<Mesh>(meshID);
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    if (IsActiveInHierarchy())
        UpdatePendingRegistration(true);
    SetBoundsDirty();
    MarkTransformDirty();
}

// The transform info is fetched in both cases. Bounds that follow the bones are read from it;
// otherwise the stored box is returned.
AABB SkinnedMeshRenderer::GetLocalBounds()
{
    const TransformInfo& info = GetTransformInfo();
    return m_UpdateWhenOffscreen ? info.localAABB : m_AABB;
}

// Clearing the dirty flag stops UpdateTransformInfo from replacing the given box with one computed
// from the bones.
void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
    SetBoundsDirty();
    MarkTransformDirty();
}

// The stored weights can be fewer than the mesh's channels, so both limits apply. Outside them the
// weight reads as 0.
float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    const size_t limit = std::min<size_t>(m_BlendShapeCount, m_BlendShapeWeights.size());
    return index >= 0 && size_t(index) < limit ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight)
{
    if (index < 0 || uint32_t(index) >= m_BlendShapeCount)
    {
        ErrorStringMsg("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeWeights.size()));
        return;
    }
    // Weights are stored lazily: with 5 channels and 2 stored weights, setting index 4 first grows
    // the array to 5, the new entries at 0.
    if (m_BlendShapeWeights.size() < m_BlendShapeCount)
        m_BlendShapeWeights.resize(m_BlendShapeCount, 0.0f);
    m_BlendShapeWeights[size_t(index)] = weight;
}

// The explicit root bone if it resolves, otherwise the renderer's own transform. Skinning, bounds
// and drawing must all use this same choice, because the skinned vertices are relative to it.
Transform* SkinnedMeshRenderer::GetActualRootBone()
{
    if (Transform* root = m_RootBone.Get())
        return root;
    return GetTransformForRendering();
}

// A quality of 0 defers to the current quality settings; without those, one bone per vertex is
// used.
int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    if (m_Quality != 0)
        return m_Quality;
    QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? quality->GetCurrent().blendWeights : 1;
}

// Skin list: visible, enabled and on an active game object.
void SkinnedMeshRenderer::UpdateSkinListMembership(bool active)
{
    // Recomputed from all three conditions on each call, so callers can call it after any change
    // without knowing the previous state.
    const bool wanted = m_SkinVisible && GetEnabled() && active;
    if (wanted == m_InSkinList)
        return;
    if (m_InSkinList)
    {
        // Without a predecessor this renderer is the head, so the head moves on instead.
        if (m_SkinPrevious != nullptr)
            m_SkinPrevious->m_SkinNext = m_SkinNext;
        else
            g_SkinListHead = m_SkinNext;
        if (m_SkinNext != nullptr)
            m_SkinNext->m_SkinPrevious = m_SkinPrevious;
        m_SkinPrevious = m_SkinNext = nullptr;
        m_InSkinList = false;
        --g_SkinListLength;
    }
    if (wanted)
    {
        // New entries go to the front, which needs no walk but makes the list order the reverse of
        // joining.
        m_SkinNext = g_SkinListHead;
        if (g_SkinListHead != nullptr)
            g_SkinListHead->m_SkinPrevious = this;
        g_SkinListHead = this;
        m_InSkinList = true;
        ++g_SkinListLength;
    }
}

int SkinnedMeshRenderer::GetSkinListLength()
{
    return g_SkinListLength;
}

SkinnedMeshRenderer* SkinnedMeshRenderer::GetSkinListFront()
{
    return g_SkinListHead;
}

void SkinnedMeshRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    // Set before the membership update, which reads it.
    m_SkinVisible = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformDirty();
    UpdateSkinListMembership(IsActiveInHierarchy());
    // If the list pass of this frame has already run, Render sees this flag and skins immediately.
    m_NeedsSkin = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    m_SkinVisible = false;
    UpdateSkinListMembership(IsActiveInHierarchy());
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    // Bounds that follow the bones or a root bone are taken again every frame: the renderer asks
    // for the next registration pass as well.
    if (GetEnabled() && IsActiveInHierarchy() && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        UpdatePendingRegistration(true);
        MarkTransformDirty();
    }
    UpdateSkinListMembership(IsActiveInHierarchy());
    Renderer::UpdateSceneRegistration();
}

// Finds the Animator whose skeleton drives this mesh, when the renderer lists no bones of its own,
// and makes sure m_AnimatorNodes maps each mesh bone to a skeleton node. Null means the caller
// must use the listed transforms. The mapping is cached by Animator and mesh id.
Object* SkinnedMeshRenderer::StrippedAnimator(int count)
{
    IAnimation* animation = GetAnimationInterface();
    Mesh* mesh = m_CachedMesh != nullptr ? m_CachedMesh : m_Mesh.Get();
    // Bone transforms the renderer lists (and scripts move) drive the skin whenever there are any.
    if (!m_Bones.empty() || mesh == nullptr || mesh->GetBindPose().empty() || count <= 0)
        return nullptr;
    // Bones are matched by name hash, so there must be exactly one hash per bind pose.
    if (mesh->m_BoneNameHashes.size() != mesh->GetBindPose().size())
    {
        DropSkeletonMapping();
        ErrorStringObject("Bones do not match bindpose.", mesh->GetInstanceID());
        return nullptr;
    }
    constexpr int kAnimatorClassId = 95;
    Object* animator = nullptr;
    // The nearest Animator wins, starting with the renderer's own object and going up through its
    // parents.
    for (Transform* t = GetTransformForRendering(); t != nullptr && animator == nullptr; t = t->GetParent())
        if (GameObject* holder = t->GetGameObject())
            animator = holder->FindComponentExact(kAnimatorClassId);
    if (animator == nullptr || animation == nullptr)
    {
        DropSkeletonMapping();
        return nullptr;
    }
    // An empty mapping (never made, or failed) is made again on every use.
    if (!m_AnimatorMapped || animator->GetInstanceID() != m_AnimatorID || mesh->GetInstanceID() != m_AnimatorMeshID)
    {
        // Also removes the event from the previous Animator, and must come before the ids are
        // overwritten, since it finds that Animator by id.
        DropSkeletonMapping();
        m_AnimatorID = animator->GetInstanceID();
        m_AnimatorMeshID = mesh->GetInstanceID();
        const auto& hashes = mesh->m_BoneNameHashes;
        // Nodes start at -1 and are kept only if the mapping as a whole succeeds.
        std::vector<int16_t> nodes(hashes.size(), -1);
        m_AnimatorMapped = animation->MapBoneHashes(*animator, hashes.data(), int(hashes.size()), nodes.data());
        if (m_AnimatorMapped)
            m_AnimatorNodes.assign(nodes.begin(), nodes.end());
        // Registered even when mapping failed. The id is already set by then, so
        // DropSkeletonMapping will find the Animator and unregister.
        animator->AddEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    }
    return m_AnimatorMapped && size_t(count) <= m_AnimatorNodes.size() ? animator : nullptr;
}

// Safe to call with no mapping. The Animator is looked up by id rather than held by pointer,
// because it may have been destroyed in the meantime.
void SkinnedMeshRenderer::DropSkeletonMapping()
{
    if (m_AnimatorID != 0)
    {
        if (Object* animator = FindObjectByInstanceId(m_AnimatorID))
            animator->RemoveEvent(&SkinnedMeshRenderer::OnAnimatorEvent, this);
    }
    m_AnimatorNodes.clear();
    m_AnimatorID = 0;
    m_AnimatorMeshID = 0;
    m_AnimatorMapped = false;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int eventNumber)
{
    // Event 3: the Animator let go of its bindings, and with them the skeleton the mapping names.
    constexpr int kAnimatorBindingsCleared = 3;
    if (eventNumber == kAnimatorBindingsCleared)
        static_cast<SkinnedMeshRenderer*>(userData)->DropSkeletonMapping();
}

// Fills out with count bone-to-world matrices. A false result means none could be had: too few
// bones listed, no listed bone that resolves, or a failed Animator query.
bool SkinnedMeshRenderer::GetBoneWorldMatrices(Matrix4x4f* out, int count)
{
    // Under a stripped Animator the bones come from its skeleton pose.
    if (Object* animator = StrippedAnimator(count))
        return GetAnimationInterface()->GetBoneMatrices(*animator, m_AnimatorNodes.data(), count, out);
    if (count <= 0 || size_t(count) > m_Bones.size())
        return false;
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        if (Transform* bone = m_Bones[size_t(i)].Get())
        {
            out[i] = bone->GetLocalToWorldMatrix();
            any = true;
        }
        else
            out[i].SetIdentity();
    }
    return any;
}

// Unites the mesh's per-bone boxes after moving each by its matrix, so the result is in whatever
// space the matrices lead to. It bounds the skinned vertices without visiting them. If every bone
// box is empty it still returns true with an inverted infinite box, so check with IsEmptyBox where
// that can happen.
bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f* matrices, int count, MinMaxAABB& out)
{
    Mesh* mesh = m_CachedMesh;
    // An influence beyond the matrices would belong to a bone that is left out of the box.
    if (mesh == nullptr || mesh->GetMaxBoneIndex() >= count)
        return false;
    const std::vector<MinMaxAABB>& boxes = mesh->GetCachedBoneBounds();
    if (boxes.size() < size_t(count))
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    out.m_Min = Vector3f(inf, inf, inf);
    out.m_Max = Vector3f(-inf, -inf, -inf);
    for (int i = 0; i < count; ++i)
    {
        // An empty box has no finite centre and would spoil the union.
        if (IsEmptyBox(boxes[size_t(i)]))
            continue;
        GrowMinMax(out, TransformAABB(ToCenterExtent(boxes[size_t(i)]), matrices[i]));
    }
    return true;
}

void SkinnedMeshRenderer::UpdateLocalAABB()
{
    LocalAABB() = m_AABB;
}

// Computes the drawing matrix, the scale classification and both bounds. The bounds come from one
// of two sources: the current bone pose when updating offscreen, or the stored m_AABB carried
// along by the root, which is first rebuilt if dirty.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    TransformInfo& info = m_TransformInfo;
    Transform* root = GetActualRootBone();
    Mesh* mesh = m_CachedMesh;
    // A missing mesh counts as skinned, so the unskinned branches below may use mesh without a
    // null test.
    const bool skinned = mesh == nullptr || !mesh->GetSkin().empty();
    Matrix4x4f full;
    Matrix4x4f noScale;
    int scaleKind = 0;
    if (root != nullptr)
    {
        scaleKind = root->CalculateLocalToWorldMatrix(full);
        noScale = root->GetLocalToWorldMatrixNoScale();
    }
    info.invScale = 1.0f;
    // An unscaled root gives the same matrix either way, so it shares the cheaper branch.
    if (skinned || scaleKind == 0)
    {
        // The bones carry the scale: the skinned vertices are drawn with position and rotation.
        info.worldMatrix = noScale;
        info.transformType = scaleKind & 4;
    }
    else
    {
        info.worldMatrix = full;
        float scale = 1.0f;
        const int classified = full.ClassifyScale(scale, 0.00001f);
        info.transformType = classified == 0 ? 0 : classified == 1 ? 1 : 2;
        info.transformType |= scaleKind & 4;
        // Lets the scale be undone when drawing: a uniform scale of 2 gives 0.5.
        info.invScale = 1.0f / scale;
    }
    // Blending several bones shortens normals: they are renormalised when drawn.
    if (GetBonesPerVertex() != 1)
        info.transformType |= 2;

    const int boneCount = mesh != nullptr ? int(mesh->GetBindPose().size()) : 0;
    BoneMatrixScratch scratch;
    if (m_UpdateWhenOffscreen && skinned && boneCount > 0)
    {
        Matrix4x4f* matrices = scratch.For(boneCount);
        MinMaxAABB box;
        // If the bones or their boxes are not available, control falls through to the stored
        // bounds instead of leaving the info unset.
        if (GetBoneWorldMatrices(matrices, boneCount) && CalculateBoneBounds(matrices, boneCount, box))
        {
            info.worldAABB = ToCenterExtent(box);
            Matrix4x4f inverse;
            // The world box is taken back through the matrix without scale, the same one the
            // skinned vertices are drawn with.
            noScale.InvertAffine(inverse);
            info.localAABB = TransformAABB(info.worldAABB, inverse);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        if (skinned)
        {
            // At least one element is requested, so the pointer is valid even without bones.
            Matrix4x4f* matrices = scratch.For(std::max(boneCount, 1));
            MinMaxAABB box;
            bool ok = boneCount > 0 && GetBoneWorldMatrices(matrices, boneCount);
            if (ok)
            {
                // m_AABB is kept in the root's full local space, scale included, because it is
                // multiplied by the full matrix further down.
                const Matrix4x4f toRoot = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f();
                for (int i = 0; i < boneCount; ++i)
                {
                    Matrix4x4f local = toRoot;
                    local.Multiply(matrices[i]);
                    matrices[i] = local;
                }
                ok = CalculateBoneBounds(matrices, boneCount, box);
            }
            // On failure the box is empty and the dirty flag stays set, so the next update tries
            // again.
            if (ok && !IsEmptyBox(box))
            {
                m_AABB = ToCenterExtent(box);
                m_DirtyAABB = false;
            }
            else
                m_AABB = AABB();
        }
        else
        {
            m_AABB = mesh->GetLocalAABB();
            m_DirtyAABB = false;
        }
        SetBoundsDirty();
    }
    // World bounds use the full matrix. Local bounds must fit the unscaled drawing matrix, so the
    // scale is folded into the box: with a root scale of 2, an extent of 1 becomes 2 in both.
    info.worldAABB = TransformAABB(m_AABB, full);
    Matrix4x4f inverse;
    noScale.InvertAffine(inverse);
    inverse.Multiply(full);
    info.localAABB = TransformAABB(m_AABB, inverse);
}

// Makes sure m_SkinBuffer exists, is of the right kind and holds the current mesh. A false result
// stops the preparation: nothing deforms the mesh, or no buffer can be had. A bake neither creates
// a buffer nor needs a device, as its vertices go to another mesh.
bool SkinnedMeshRenderer::UpdateSkinBuffer(bool skinned, bool blending, bool gpu, int flags)
{
    if (!skinned && !blending)
        return false;
    if (!IsGfxDeviceCreated())
        return (flags & kSkinPassBake) != 0;
    GfxDevice& device = GetGfxDevice();
    // A buffer of the other kind (dynamic stream 0 for the CPU, static for the GPU) goes.
    if (m_SkinBuffer != nullptr && !blending && m_SkinBufferOnGPU != gpu)
    {
        device.DeleteVBO(m_SkinBuffer);
        m_SkinBuffer = nullptr;
        // A null destination makes PrepareSkin set up the GPU source again for the next buffer.
        if (m_GPUSkinning != nullptr)
            m_GPUSkinning->SetDestVBO(nullptr);
    }
    bool fresh = false;
    if (m_SkinBuffer == nullptr && (flags & kSkinPassBake) == 0)
    {
        m_SkinBuffer = device.CreateVBO();
        if (m_SkinBuffer == nullptr)
            return false;
        m_SkinBuffer->SetStreamUsage(0, gpu ? 0 : 2);
        m_SkinBuffer->SetIndexUsageDynamic(false);
        m_SkinBufferOnGPU = gpu;
        // A new buffer has no contents yet, so it is uploaded even if the mesh did not change.
        fresh = true;
    }
    if (gpu)
    {
        // The GPU source is refilled from the same flag afterwards, so it stays set here.
        if (m_SkinBuffer != nullptr && (fresh || ((flags & kSkinPassBake) == 0 && m_MeshModified)))
            m_CachedMesh->UploadToVBO(m_SkinChannels, m_SkinBuffer);
        return true;
    }
    if (m_SkinBuffer != nullptr &&
        (fresh || ((flags & kSkinPassBake) == 0 && m_MeshModified) || m_SkinBuffer->VertexBufferNeedsRefill()))
    {
        // A cloth's skin reaches the buffer through a mapping of its CPU copy: only a buffer no
        // cloth follows may drop the copy once it has uploaded.
        m_SkinBuffer->SetDropCopyAfterUpload(m_ClothFollower == nullptr);
        m_CachedMesh->UploadToVBO(m_SkinChannels, m_SkinBuffer);
        // Cleared here on the processor path only; on the GPU path PrepareSkin does it after
        // refilling the source.
        m_MeshModified = false;
    }
    return true;
}

// Fills info with all that is needed to skin this renderer: channels, bone matrices, weights and
// source stream. With a job, matrices from an Animator pose are merely described there and must be
// computed before info is submitted. On success info may own a block that the caller has to
// release.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t channels, int flags, SkinMeshInfo& info, AnimatorSkinJob* job)
{
    m_NeedsSkin = false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;

    // Counts up to the last active channel, since weights are addressed by position. Weights 0,
    // 50, 0, 20, 0 give 4: the inner zero stays and the trailing one is dropped.
    const int weightCount = int(std::min<size_t>(m_BlendShapeCount, m_BlendShapeWeights.size()));
    int activeShapes = 0;
    for (int i = 0; i < weightCount; ++i)
        if (m_BlendShapeWeights[size_t(i)] > kActiveBlendShapeWeight)
            activeShapes = i + 1;

    const int bindPoseCount = int(mesh->GetBindPose().size());
    bool skinned;
    bool blending;
    // Tested before any matrices are allocated, because such an index would reach past them.
    if (bindPoseCount > 0 && mesh->GetMaxBoneIndex() >= bindPoseCount)
    {
        ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
        return false;
    }
    if (bindPoseCount > 0 && !mesh->GetSkin().empty())
    {
        skinned = true;
        blending = activeShapes > 0;
    }
    else
    {
        skinned = false;
        // Without bones the channel count decides, not the weights: with all weights at 0 the
        // buffer must still be kept and receives the plain source vertices.
        blending = m_BlendShapeCount != 0;
    }

    // Comes before the available channels are read, so that an added colour channel is included in
    // the upload.
    if ((channels & kVertexMaskColor) != 0 && (mesh->GetAvailableChannels() & kVertexMaskColor) == 0)
        mesh->EnsureColorChannel(channels);
    m_SkinChannels = mesh->GetAvailableChannels();
    // On the GPU when the device can, the player allows it and only bones deform the mesh.
    bool gpu = false;
    // A cloth needs the skinned vertices in processor memory, so a followed renderer stays off the
    // GPU.
    if (m_ClothFollower == nullptr && m_GPUSkinning != nullptr && (flags & kSkinPassAllowGPU) != 0 && skinned &&
        !blending && IsGfxDeviceCreated())
    {
        PlayerSettings* settings = GetPlayerSettingsIfLoaded();
        gpu = settings != nullptr && settings->gpuSkinning;
    }
    if (!UpdateSkinBuffer(skinned, blending, gpu, flags))
        return false;

    info.vertexCount = mesh->GetVertexCount();
    // Arrays for bones are sized by the bind poses, not by the transforms listed on the renderer.
    if (!info.AllocateArrays(skinned ? bindPoseCount : 0, activeShapes))
        return false;
    if (skinned)
    {
        const int bonesPerVertex = GetBonesPerVertex();
        info.bonesPerVertex = bonesPerVertex;
        info.influences = mesh->GetBoneInfluences(bonesPerVertex);
        Transform* root = GetActualRootBone();
        Matrix4x4f rootMatrix;
        if (root != nullptr)
        {
            // For a cloth only the root's position is taken out, so its rotation and scale stay in
            // the skinned vertices. Otherwise vertices end up in the root's unscaled space,
            // matching worldMatrix in the transform info.
            if ((flags & kSkinPassRootAtOrigin) != 0)
                rootMatrix.SetTranslate(Vector3f(0, 0, 0) - root->GetPosition());
            else
                rootMatrix = root->GetWorldToLocalMatrixNoScale();
        }
        Matrix4x4f* matrices = info.GetWritableBoneMatrices();
        const auto& bindPoses = mesh->GetBindPose();
        Object* animator = info.influences != nullptr ? StrippedAnimator(bindPoseCount) : nullptr;
        const Kelvo::SkeletonPose* pose =
            animator != nullptr ? GetAnimationInterface()->GetGlobalSkeletonPose(*animator) : nullptr;
        if (pose != nullptr && job != nullptr)
        {
            // Straight from the evaluated skeleton pose, by the pass's job group.
            job->rootMatrix = rootMatrix;
            job->record = BoneMatrixJobRecord{pose,          m_AnimatorNodes.data(), &job->rootMatrix,
                                              bindPoses.data(), matrices,              bindPoseCount};
        }
        else if (pose != nullptr)
        {
            BoneMatrixJobRecord record{pose, m_AnimatorNodes.data(), &rootMatrix, bindPoses.data(), matrices,
                                       bindPoseCount};
            // No job to defer to, so the same function runs here and the local root matrix is
            // still alive.
            GetAnimationInterface()->GetBoneMatrixJob()(&record);
        }
        else
        {
            // The world matrices are written into the block and then replaced in place below.
            if (info.influences == nullptr || !GetBoneWorldMatrices(matrices, bindPoseCount))
            {
                info.Release();
                return false;
            }
            for (int i = 0; i < bindPoseCount; ++i)
            {
                // Read right to left: the bind pose takes a vertex from mesh to bone space, the
                // bone to the world, and the root matrix into the space it is drawn in.
                Matrix4x4f m = rootMatrix;
                m.Multiply(matrices[i]);
                m.Multiply(bindPoses[size_t(i)]);
                matrices[i] = m;
            }
        }
    }
    // Only the leading active weights are copied, matching the count given to AllocateArrays.
    if (activeShapes > 0)
    {
        memcpy(info.GetWritableBlendShapeWeights(), m_BlendShapeWeights.data(), sizeof(float) * size_t(activeShapes));
        info.blendShapes = &mesh->GetBlendShapeData();
    }

    const VertexData& vertices = mesh->GetVertexData();
    const StreamInfo& stream = vertices.GetStream(0);
    info.inVertices = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset : nullptr;
    // Skinned vertices keep the source layout, so they can replace stream 0 of the buffer
    // directly.
    info.inStride = info.outStride = stream.stride;
    if ((stream.channelMask & ~kSkinnedStreamChannels) != 0)
        ErrorString(FormatString(
            "Skinned mesh stream should contain only positions, normals and tangents. channelMask was %x",
            stream.channelMask));
    const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
    const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
    // Only the first stream is skinned, so a normal or tangent stored in another stream is not
    // deformed.
    info.hasNormals = normal.IsValid() && normal.stream == 0;
    info.normalOffset = normal.offset;
    info.hasTangents = tangent.IsValid() && tangent.stream == 0;
    info.tangentOffset = tangent.offset;
    if (gpu)
    {
        info.onGPU = true;
        // The source vertices and influences are constant, so they are sent again only for a new
        // destination or a changed mesh; the bone matrices follow each frame in SubmitSkin.
        if (m_GPUSkinning->GetDestVBO() == nullptr || m_MeshModified)
        {
            m_GPUSkinning->SetVertexCount(info.vertexCount);
            m_GPUSkinning->SetChannelMask(stream.channelMask);
            m_GPUSkinning->SetStride(stream.stride);
            m_GPUSkinning->SetDestVBO(m_SkinBuffer);
            m_GPUSkinning->SetBonesPerVertex(info.bonesPerVertex);
            GetGfxDevice().UpdateSkinSourceData(m_GPUSkinning, info.inVertices, info.influences, m_MeshModified);
        }
        info.gpuSkinning = m_GPUSkinning;
        m_MeshModified = false;
        return true;
    }
    if ((flags & kSkinPassToCPUBuffer) != 0)
    {
        // outVertices points into this vector, so it must not be resized until the skin has been
        // submitted and read.
        m_CPUSkinBuffer.resize(size_t(info.outStride) * size_t(std::max(info.vertexCount, 0)));
        info.outVertices = m_CPUSkinBuffer.data();
    }
    return true;
}

// Hands a prepared record to the device and releases its block on each path. All bone matrices
// must be finished before this is called. lastGPU marks the final GPU record of a batch.
void SkinnedMeshRenderer::SubmitSkin(SkinMeshInfo& info, uint32_t fence, int flags, bool lastGPU)
{
    if (info.onGPU)
    {
        GfxDevice& device = GetGfxDevice();
        device.UpdateSkinBonePoses(info.gpuSkinning, info.boneCount, info.cachedPose);
        GPUSkinningInfo* skin = info.gpuSkinning;
        const int vertices = info.vertexCount;
        info.Release();
        device.SkinOnGPU(skin, lastGPU);
        device.GetCurrentStats().AddSkinnedMesh(vertices);
        return;
    }
    // A null target sends the result to info.outVertices, which PrepareSkin pointed at
    // m_CPUSkinBuffer.
    VBO* target = (flags & kSkinPassToCPUBuffer) != 0 ? nullptr : m_SkinBuffer;
    if (target == nullptr && info.outVertices == nullptr)
    {
        info.Release();
        return;
    }
    // Marks the mesh as in use until this fence, since its source vertices are read by the
    // skinning; code that changes the mesh can wait on it.
    m_CachedMesh->SetRenderFence(fence);
    GetGfxDevice().SkinMesh(info, target);
    info.Release();
}

// Skins the listed renderers in stages: prepare all records, compute the Animator-driven matrices
// in a job group, submit everything under one fence, then pass cloth results to physics. Renderers
// that were skinned are appended to the optional output list.
void SkinnedMeshRenderer::UpdateAll(bool mainPass, std::vector<SkinnedMeshRenderer*>* skinned)
{
    // While the world plays, the cloth pass skins the renderers cloths follow on the processor,
    // root at the origin, for their cloths to take over; the main pass skins all others.
    if (g_SkinListLength == 0 || !IsGfxDeviceCreated())
        return;
    const bool playing = IsWorldPlaying();
    auto inClothPass = [playing](const SkinnedMeshRenderer* r) { return playing && r->m_ClothFollower != nullptr; };
    // Avoids the allocations below when no listed renderer belongs to the cloth pass.
    if (!mainPass)
    {
        bool followed = false;
        for (SkinnedMeshRenderer* r = g_SkinListHead; r != nullptr && !followed; r = r->m_SkinNext)
            followed = inClothPass(r);
        if (!followed)
            return;
    }
    const int flags =
        mainPass ? kSkinPassAllowGPU : (playing ? kSkinPassToCPUBuffer | kSkinPassRootAtOrigin : kSkinPassToCPUBuffer);
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<SkinMeshInfo> records(static_cast<size_t>(g_SkinListLength));
    // Sized once and not grown afterwards: the records hold pointers into their own elements,
    // which a reallocation would break.
    std::vector<AnimatorSkinJob> jobs(records.size());
    renderers.reserve(records.size());
    size_t jobCount = 0;
    for (SkinnedMeshRenderer* r = g_SkinListHead; r != nullptr; r = r->m_SkinNext)
    {
        // The main pass skips cloth-followed renderers and the cloth pass skips the others, so
        // each renderer belongs to exactly one pass.
        if (inClothPass(r) == mainPass)
            continue;
        // The slot is chosen by the number of successes, so a failed renderer's slot is cleared
        // and used by the next one, and records[i] keeps matching renderers[i].
        SkinMeshInfo& record = records[renderers.size()];
        record.Clear();
        AnimatorSkinJob& job = jobs[jobCount];
        job.record.globalPose = nullptr;
        if (r->PrepareSkin(r->m_SkinChannels, flags, record, &job))
        {
            renderers.push_back(r);
            // A job slot is taken only if PrepareSkin filled it in; otherwise the next renderer
            // reuses it.
            if (job.record.globalPose != nullptr)
                ++jobCount;
        }
        // Keeps the next slot index within the arrays.
        if (renderers.size() == records.size())
            break;
    }
    // Every bone matrix is complete before the first skin is submitted.
    IAnimation* animation = jobCount > 0 ? GetAnimationInterface() : nullptr;
    if (IAnimation::BoneMatrixJob function = animation != nullptr ? animation->GetBoneMatrixJob() : nullptr)
    {
        JobScheduler* scheduler = GetJobScheduler();
        const JobGroupID group = scheduler != nullptr ? scheduler->BeginGroup(int(jobCount)) : JobGroupID();
        // A job that cannot be scheduled runs right here, so the matrices are complete either way.
        for (size_t i = 0; i < jobCount; ++i)
            if (scheduler == nullptr || !scheduler->SubmitJob(group, function, &jobs[i].record, nullptr))
                function(&jobs[i].record);
        if (scheduler != nullptr)
            scheduler->WaitForGroup(group);
    }
    if (!renderers.empty())
    {
        GfxDevice& device = GetGfxDevice();
        const uint32_t fence = device.GetNextCPUFence();
        // The initial value matches no index, so no renderer is marked last when none is skinned
        // on the GPU.
        size_t lastGPU = renderers.size();
        for (size_t i = 0; i < renderers.size(); ++i)
            if (records[i].onGPU)
                lastGPU = i;
        device.BeginSkinning(int(renderers.size()));
        for (size_t i = 0; i < renderers.size(); ++i)
            renderers[i]->SubmitSkin(records[i], fence, flags, i == lastGPU);
        device.EndSkinning();
        device.InsertCPUFence();
    }
    // Also covers slots that SubmitSkin did not handle; releasing a second time does nothing.
    for (SkinMeshInfo& record : records)
        record.Release();
    if (!mainPass)
        for (SkinnedMeshRenderer* r : renderers)
        {
            const VertexData& vertices = r->m_CachedMesh->GetVertexData();
            const int stride = static_cast<int>(vertices.GetStream(0).stride);
            if (r->m_CPUSkinBuffer.empty() || stride <= 0)
                continue;
            const ChannelInfo& normal = vertices.GetChannel(kVertexChannelNormal);
            const ChannelInfo& tangent = vertices.GetChannel(kVertexChannelTangent);
            uint8_t* base = r->m_CPUSkinBuffer.data();
            // Null tells physics that the skinned stream has no such channel. All three pointers
            // lead into m_CPUSkinBuffer, which PrepareSkin resizes.
            uint8_t* normals = normal.IsValid() && normal.stream == 0 ? base + normal.offset : nullptr;
            uint8_t* tangents = tangent.IsValid() && tangent.stream == 0 ? base + tangent.offset : nullptr;
            if (IPhysics* physics = GetPhysicsInterface())
                physics->SetSkinnedClothData(*r->m_ClothFollower, base, normals, tangents, stride);
        }
    if (skinned != nullptr)
        skinned->insert(skinned->end(), renderers.begin(), renderers.end());
}

// Copies vertices skinned into processor memory on to the drawing buffer. It is meant for the list
// that the cloth pass of UpdateAll returned; renderers without a buffer to copy from or to are
// skipped.
void SkinnedMeshRenderer::UploadClothSkins(const std::vector<SkinnedMeshRenderer*>& renderers)
{
    for (SkinnedMeshRenderer* r : renderers)
    {
        VertexStreamMapping mapping;
        if (r->m_CPUSkinBuffer.empty() || r->m_SkinBuffer == nullptr || !r->m_SkinBuffer->MapVertexStream(mapping, 0))
            continue;
        const size_t mapped = size_t(std::max(mapping.stride, 0)) * size_t(std::max(mapping.vertexCount, 0));
        // The smaller size wins, so a mapping and a skin of different lengths cannot overrun each
        // other.
        if (mapping.pointer != nullptr)
            memcpy(mapping.pointer, r->m_CPUSkinBuffer.data(), std::min(r->m_CPUSkinBuffer.size(), mapped));
        r->m_SkinBuffer->UnmapVertexStream(0);
    }
}

// Skins one renderer outside the list pass, as a batch of one with its own fence. No job is passed
// to PrepareSkin, so the bone matrices are complete when it returns.
bool SkinnedMeshRenderer::SkinImmediately(uint32_t channels)
{
    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    const uint32_t fence = device.GetNextCPUFence();
    device.BeginSkinning(1);
    SkinMeshInfo record;
    const bool prepared = PrepareSkin(channels, 0, record);
    if (prepared)
        SubmitSkin(record, fence, 0);
    // Begin and end stay paired, and the fence is inserted, even if the preparation failed.
    device.EndSkinning();
    device.InsertCPUFence();
    record.Release();
    return prepared;
}

// Writes the current deformed shape into target as an ordinary mesh without bone weights, with the
// source's layout, indices and topology. Nothing happens without a source, or when target is the
// source itself. If the preparation fails, target is left as it was.
void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    if (source == nullptr || source == &target)
        return;
    // The renderer's own transform is the root of a bake.
    const PPtr<Transform> savedRoot = m_RootBone;
    // GetActualRootBone falls back to the renderer's transform while this is empty. No return may
    // be added before it is restored at the end.
    m_RootBone = PPtr<Transform>();
    SkinMeshInfo info;
    if (PrepareSkin(source->GetAvailableChannels(), kSkinPassBake, info) && info.inVertices != nullptr)
    {
        const uint32_t count = static_cast<uint32_t>(std::max(info.vertexCount, 0));
        // The render thread may still be reading the target's old vertices, which are about to be
        // replaced.
        target.WaitOnRenderThreadUse();
        target.SetBoneWeights(nullptr, 0);
        target.SetSubMeshCount(0, false);
        // The source's layout, so that the skin writes the target's first stream as it reads the source's.
        target.ResizeVertices(count, m_SkinChannels, source->GetStreamLayout(), source->GetChannelLayout());
        VertexData& out = target.GetVertexData();
        const VertexData& in = source->GetVertexData();
        // The skin is written at the source's stride, so the target must really have got the same
        // one.
        if (out.GetDataPtr() != nullptr && out.GetStream(0).stride == in.GetStream(0).stride)
        {
            info.outVertices = out.GetDataPtr() + out.GetStream(0).offset;
            // Called directly, without the device, so the vertices are ready when it returns.
            DeformSkinnedMesh(info);
            // Stream 0 was written by the skinning; the channels in other streams, such as UVs
            // kept apart, are copied unchanged.
            const uint32_t others = m_SkinChannels & ~in.GetStream(0).channelMask;
            VertexData::CopyChannels(std::min(count, in.GetVertexCount()), others, in.GetStreams(), in.GetChannels(),
                                     in.GetDataPtr(), out.GetStreams(), out.GetChannels(), out.GetDataPtr());
        }
        const int subMeshes = source->GetSubMeshCount();
        target.SetSubMeshCount(subMeshes, false);
        std::vector<uint32_t> indices;
        for (int i = 0; i < subMeshes; ++i)
        {
            source->GetIndices(indices, i);
            target.SetSubMeshIndices(indices.data(), uint32_t(indices.size()), i, source->GetSubMesh(i).topology, 0);
        }
        target.SetChannelsDirty(target.GetAvailableChannels(), true);
        const int boneCount = static_cast<int>(source->GetBindPose().size());
        std::vector<Matrix4x4f> matrices(static_cast<size_t>(std::max(boneCount, 0)));
        MinMaxAABB bounds;
        Transform* root = GetActualRootBone();
        if (root != nullptr && boneCount > 0 && GetBoneWorldMatrices(matrices.data(), boneCount))
        {
            // Bounds are computed in the same unscaled root space as the baked vertices. The
            // matrices in info cannot be reused for this, because they already include the bind
            // poses.
            const Matrix4x4f toRoot = root->GetWorldToLocalMatrixNoScale();
            for (Matrix4x4f& m : matrices)
            {
                Matrix4x4f inRoot = toRoot;
                inRoot.Multiply(m);
                m = inRoot;
            }
        }
        else
            matrices.clear();
        if (!matrices.empty() && CalculateBoneBounds(matrices.data(), boneCount, bounds))
        {
            const AABB box = ToCenterExtent(bounds);
            target.SetBounds(box.m_Center, box.m_Extent);
        }
        else
            // Without bones to bound (blend shapes only) the baked vertices give the box: the
            // target's old bounds would say nothing about them.
            target.RecalculateBounds();
    }
    info.Release();
    m_RootBone = savedRoot;
}

// Draws one sub-mesh from the skin buffer, skinning first if the buffer is missing, out of date or
// has lost its contents. When that fails, nothing is drawn.
void SkinnedMeshRenderer::Render(int subsetIndex, const ShaderChannelBindings& bindings)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return;
    if (mesh->GetSkin().empty() && mesh->GetBlendShapeChannelCount() == 0)
    {
        ErrorStringObject("SkinnedMeshRenderer requires a mesh with skinning or blendshape information.",
                          GetInstanceID());
        return;
    }
    // A cloth reads the skinned normals.
    const uint32_t channels = bindings.sourceMap | (m_ClothFollower != nullptr ? kVertexMaskNormal : 0u);
    if (m_NeedsSkin || m_MeshModified || m_SkinBuffer == nullptr || m_SkinBuffer->VertexBufferNeedsRefill())
    {
        if (!SkinImmediately(channels))
            return;
    }
    if (m_SkinBuffer == nullptr)
        return;
    const int count = mesh->GetSubMeshCount();
    // An index out of range is clamped: with 2 sub-meshes, index 5 draws sub-mesh 1 and a negative
    // one draws sub-mesh 0.
    DrawVBOSubMesh(*m_SkinBuffer, *mesh, bindings, std::clamp(subsetIndex, 0, std::max(count - 1, 0)));
}

// Only hands over the callbacks; the record, the message handlers and the player hook are set up
// when these are run.
void RegisterSkinnedMeshRendererClass()
{
    AddClassRegistration(SkinnedMeshRenderer::kClassId, &RegisterSkinnedMeshRendererRecord,
                         &InitializeSkinnedMeshRendererClass, nullptr, &CleanupSkinnedMeshRendererClass);
}
