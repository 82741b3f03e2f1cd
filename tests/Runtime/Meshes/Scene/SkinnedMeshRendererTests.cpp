/*
 * Checks how a SkinnedMeshRenderer joins the skin list, stores blend-shape weights and bounds,
 * prepares and bakes a skin, and is driven by animation curves. Most tests build the same small
 * triangle with two bones and one blend shape, attach it to a renderer, and compare results with
 * positions worked out by hand. Skinning runs in steps: PrepareSkin fills a SkinMeshInfo,
 * DeformSkinnedMesh writes the vertices, and Release must follow each successful prepare. Curve
 * tests first parse an attribute name into a hash, then bind that hash to a channel of the
 * renderer's mesh. The skin list and the pending registrations are static state shared by all
 * renderers, so tests compare against a starting state or clean up after themselves.
 */
#include <cstdio>
#include <string>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Meshes/BlendshapePropertyBinding.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

using MeshSceneTests::MeshSceneTest;

namespace
{
// A two-vertex mesh with one sub-mesh: vertex 0 bound to bone 0, vertex 1 to bone 1, and a
// blend-shape channel "bulge" moving vertex 0 up by 1 at full weight 100.
Mesh* MakeSkinnedMesh(Mesh* mesh, int bindPoses, bool withSkin)
{
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(points, 3);
    const uint16_t triangle[3] = {0, 1, 2};
    mesh->SetIndices(triangle, 3, kTopologyTriangles);
    // The number of bind poses is independent of the skin. Passing 1 together with a skin makes a
    // mesh whose bone index 1 points past the last pose, which the refusal test relies on.
    mesh->GetBindPose().assign(size_t(bindPoses), Matrix4x4f());
    if (withSkin)
    {
        std::vector<BoneInfluence> skin(3);
        // Only vertex 1 is moved to bone 1. Vertices 0 and 2 keep the initial index and ride bone
        // 0, each vertex with its full weight on one bone.
        skin[1].boneIndex[0] = 1;
        for (BoneInfluence& b : skin)
            b.weight[0] = 1.0f;
        mesh->SetSkin(skin);
    }
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 1, 0);
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    // The single frame covers the one delta pushed above, and the channel in turn covers this one
    // frame.
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.name = "bulge";
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    // Weights are measured against this full weight: 100 applies the whole delta and 50 applies
    // half of it, moving vertex 0 up by 0.5.
    shapes.fullWeights.push_back(100.0f);
    mesh->RecalculateBounds();
    return mesh;
}
} // namespace

class SkinnedRendererTest : public MeshSceneTest
{
protected:
    static bool Logged(const std::string& text) { return TestConsoleText().find(text) != std::string::npos; }
    SkinnedMeshRenderer* MakeRenderer(GameObject*& holder)
    {
        // The holder is handed back through the reference because tests also need its transform
        // and its activation. It is tracked, so the renderer goes away with it at cleanup.
        holder = Track(CreateGameObject("Skinned", "SkinnedMeshRenderer", nullptr));
        return holder ? dynamic_cast<SkinnedMeshRenderer*>(holder->FindComponentExact(SkinnedMeshRenderer::kClassId))
                      : nullptr;
    }
    Transform* MakeBone(const Vector3f& position)
    {
        GameObject* bone = Track(CreateGameObject("Bone", "Transform", nullptr));
        Transform* t = dynamic_cast<Transform*>(bone->GetTransform());
        t->SetLocalPosition(position);
        // Callers pass the id of this transform to SetBones, not the id of the game object that
        // carries it.
        return t;
    }
};

TEST_F(SkinnedRendererTest, SkinListHoldsVisibleEnabledActiveRenderersOnly)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    ASSERT_NE(renderer, nullptr);
    // The list is static and may already hold other renderers, so the test checks the change in
    // length and not an absolute number.
    const int before = SkinnedMeshRenderer::GetSkinListLength();
    EXPECT_FALSE(renderer->IsInSkinList());
    renderer->BecameVisible();
    EXPECT_TRUE(renderer->IsInSkinList());
    EXPECT_TRUE(renderer->NeedsSkin());
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), before + 1);
    // Visible but disabled: out of the list (leaving the scene also reports it invisible).
    renderer->SetEnabled(false);
    // Being seen is not enough while the renderer is disabled, so this call must not link it.
    renderer->BecameVisible();
    EXPECT_FALSE(renderer->IsInSkinList());
    renderer->SetEnabled(true);
    renderer->BecameVisible();
    EXPECT_TRUE(renderer->IsInSkinList());
    holder->SetActivation(false);
    EXPECT_FALSE(renderer->IsInSkinList());
    holder->SetActivation(true);
    // No BecameVisible call comes between, so activating the object must link the renderer again
    // by itself. This differs from enabling it above, where the test reports it visible once more.
    EXPECT_TRUE(renderer->IsInSkinList());
    renderer->BecameInvisible();
    EXPECT_FALSE(renderer->IsInSkinList());
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), before);
}

TEST_F(SkinnedRendererTest, NewlyWantedRenderersGoToTheFrontAndLinkedOnesStay)
{
    GameObject* firstHolder = nullptr;
    GameObject* secondHolder = nullptr;
    SkinnedMeshRenderer* first = MakeRenderer(firstHolder);
    SkinnedMeshRenderer* second = MakeRenderer(secondHolder);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->BecameVisible();
    second->BecameVisible();
    // The one seen last stands at the front, so the list reads second, first.
    ASSERT_EQ(SkinnedMeshRenderer::GetSkinListFront(), second);
    EXPECT_EQ(second->GetNextInSkinList(), first);
    // Seen again while linked: it keeps its place.
    first->BecameVisible();
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListFront(), second);
    EXPECT_EQ(second->GetNextInSkinList(), first);
    // Both are taken out again so that the shared list does not keep them after the test.
    first->BecameInvisible();
    second->BecameInvisible();
}

TEST_F(SkinnedRendererTest, TheRecordIsTypeVersionTwo)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    ASSERT_NE(renderer, nullptr);
    TypeTreeNode root;
    GenerateTypeTree(*renderer, root, 0);
    EXPECT_EQ(root.m_Type, "SkinnedMeshRenderer");
    EXPECT_EQ(root.m_Version, 2);
}

TEST_F(SkinnedRendererTest, BlendShapeWeightsGrowWithinTheChannelCount)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetBlendShapeCount(), 1);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 0.0f); // index equal to the (empty) weight count
    renderer->SetBlendShapeWeight(0, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 40.0f);
    // The mesh has one channel, so index 1 is the first one refused. The call logs the index with
    // the channel count as the size and stores nothing.
    renderer->SetBlendShapeWeight(1, 5.0f);
    EXPECT_TRUE(Logged("Array index (1) is out of bounds (size=1)"));
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 0.0f);
    renderer->SetBlendShapeWeight(-1, 5.0f);
    // A negative index must not touch an existing slot: the 40 set earlier is still there.
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 40.0f);
}

TEST_F(SkinnedRendererTest, GivenLocalBoundsStayAcrossMeshChanges)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    EXPECT_TRUE(renderer->IsBoundsDirty());
    const AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    // Setting bounds by hand clears the dirty flag. The mesh assigned afterwards has a different
    // box of its own, so equality at the end proves that the given one was not replaced.
    renderer->SetLocalBounds(box);
    EXPECT_FALSE(renderer->IsBoundsDirty());
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetLocalBounds(), box);
}

TEST_F(SkinnedRendererTest, BlendingSeveralBonesMarksTheTransformNonUniform)
{
    struct Case
    {
        int quality;
        bool nonUniform;
    };
    // Quality is the number of bones blended per vertex. With 1 a vertex follows a single bone and
    // the flag stays clear, while blending 2 or 4 sets it.
    for (const Case c : {Case{1, false}, Case{2, true}, Case{4, true}})
    {
        GameObject* holder = nullptr;
        SkinnedMeshRenderer* renderer = MakeRenderer(holder);
        renderer->SetQuality(c.quality);
        // The quality changed after the renderer was made, so the transform is marked dirty before
        // its info is read.
        renderer->MarkTransformDirty();
        EXPECT_EQ((renderer->GetTransformInfo().transformType & 2) != 0, c.nonUniform) << c.quality;
    }
}

TEST_F(SkinnedRendererTest, PrepareBuildsBoneMatricesAndCountsActiveShapes)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    // This pose takes the rest position (0, 1, 0) of vertex 1 to the origin of bone 1, so the
    // vertex ends up exactly where the bone is.
    mesh->GetBindPose()[1].SetTranslate(Vector3f(0, -1, 0));
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);
    Transform* root = dynamic_cast<Transform*>(holder->GetTransform());
    root->SetLocalPosition(Vector3f(5, 0, 0));
    // The bones are listed in the order of the bind poses. Bone 0 sits where the root does, so its
    // matrix leaves vertices in place.
    renderer->SetBones({MakeBone(Vector3f(5, 0, 0))->GetInstanceID(), MakeBone(Vector3f(7, 3, 0))->GetInstanceID()});

    // A trailing weight of 0.00005 counts as no active blend shape.
    renderer->SetBlendShapeWeight(0, 0.00005f);
    SkinMeshInfo info;
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    EXPECT_EQ(info.blendShapeCount, 0);
    ASSERT_EQ(info.boneCount, 2);
    EXPECT_EQ(info.bonesPerVertex, 1);
    // root^-1 x bone world x bind pose.
    EXPECT_FLOAT_EQ(info.cachedPose[0].Get(0, 3), 0.0f);
    // Element (0, 3) is the x translation: bone 7, less root 5, plus bind pose 0 gives 2.
    EXPECT_FLOAT_EQ(info.cachedPose[1].Get(0, 3), 2.0f);
    // In y the bone gives 3, the root 0 and the bind pose -1, which again makes 2.
    EXPECT_FLOAT_EQ(info.cachedPose[1].Get(1, 3), 2.0f);
    EXPECT_EQ(info.vertexCount, 3);
    // Twelve bytes are three floats, because this mesh has positions and no normals or tangents.
    EXPECT_EQ(info.inStride, 12);
    EXPECT_FALSE(renderer->NeedsSkin());
    // The record is filled again below, so what the first prepare allocated has to be released
    // before that.
    info.Release();

    renderer->SetBlendShapeWeight(0, 50.0f);
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    EXPECT_EQ(info.blendShapeCount, 1);
    EXPECT_EQ(info.blendShapeWeights[0], 50.0f);

    // The skin of the prepared record: vertex 1 rides bone 1, vertex 0 bulges.
    float out[9] = {};
    info.outVertices = out;
    ASSERT_TRUE(DeformSkinnedMesh(info));
    // Vertex 0 starts at y = 0, gets half of the delta of 1, and bone 0 leaves it there.
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    // Vertex 1 has no delta. Bone 1 moves it from (0, 1, 0) by (2, 2, 0) to (2, 3, 0).
    EXPECT_FLOAT_EQ(out[3], 2.0f);
    EXPECT_FLOAT_EQ(out[4], 3.0f);
    info.Release();
}

TEST_F(SkinnedRendererTest, RefusalsLeaveTheRendererUnskinned)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    SkinMeshInfo info;
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info)); // no mesh

    // A bone index past the bind poses.
    Mesh* mismatched = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 1, true);
    renderer->SetSharedMesh(mismatched->GetInstanceID());
    // The skin refers to bone 1 but there is a single bind pose, so the prepare is refused before
    // any matrix could be read past the end.
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    EXPECT_TRUE(Logged("Bone influences do not match bones."));

    // Too few bone transforms for the bind poses.
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetBones({MakeBone(Vector3f(0, 0, 0))->GetInstanceID()});
    EXPECT_FALSE(renderer->PrepareSkin(0, kSkinPassBake, info));
    // A refused prepare must leave no temporary memory behind, because the test does not call
    // Release after a failure.
    EXPECT_EQ(info.tempMemory, nullptr);

    // Blend shapes without a skin deform by the shapes only, bind poses or not.
    Mesh* shapesOnly = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, false);
    renderer->SetSharedMesh(shapesOnly->GetInstanceID());
    renderer->SetBlendShapeWeight(0, 100.0f);
    ASSERT_TRUE(renderer->PrepareSkin(0, kSkinPassBake, info));
    // With no skin the bones are ignored altogether, although the mesh has two bind poses and the
    // renderer still has one bone set.
    EXPECT_EQ(info.boneCount, 0);
    EXPECT_EQ(info.blendShapeCount, 1);
    info.Release();
}

// A renderer whose bounds follow its bones is registered with the scene again every frame; one
// that stops following them drops out after the next pass.
TEST_F(SkinnedRendererTest, BoundsFollowingTheBonesAreRegisteredEveryFrame)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    // This pass empties the queue first, so that the pending state seen next can only come from
    // SetUpdateWhenOffscreen.
    Renderer::ProcessPendingSceneRegistrations();
    ASSERT_FALSE(renderer->IsPendingRegistration());
    renderer->SetUpdateWhenOffscreen(true);
    EXPECT_TRUE(renderer->IsPendingRegistration());
    // Each pass handles the renderer and must find it queued again afterwards. Two rounds show
    // that this is repeated and not a leftover of the first request.
    for (int frame = 0; frame < 2; ++frame)
    {
        Renderer::ProcessPendingSceneRegistrations();
        EXPECT_TRUE(renderer->IsPendingRegistration()) << frame;
    }
    renderer->SetUpdateWhenOffscreen(false);
    // The renderer is still queued from the last pass when the option is turned off, so one more
    // pass is needed before it is gone.
    Renderer::ProcessPendingSceneRegistrations();
    EXPECT_FALSE(renderer->IsPendingRegistration());
}

// A bake writes the skinned positions into the target and keeps the channels the skin does not
// touch (colours, both texture coordinate sets) and the tangents; the bounds are the bones'.
TEST_F(SkinnedRendererTest, BakeKeepsTheChannelsTheSkinLeavesAlone)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    // The values differ from vertex to vertex, so channels that are lost, zeroed or copied in the
    // wrong order show up in the checks below.
    const ColorRGBA32 colors[3] = {ColorRGBA32(10, 20, 30, 40), ColorRGBA32(50, 60, 70, 80), ColorRGBA32(1, 2, 3, 4)};
    mesh->SetColors32(colors, 3);
    const Vector2f uv[3] = {Vector2f(0, 0), Vector2f(0, 1), Vector2f(1, 0)};
    const Vector2f uv2[3] = {Vector2f(0.5f, 0.25f), Vector2f(0.75f, 0.5f), Vector2f(0.125f, 1)};
    mesh->SetUV(0, uv, 3);
    mesh->SetUV(1, uv2, 3);
    const Vector4f tangents[3] = {Vector4f{1, 0, 0, 1}, Vector4f{1, 0, 0, -1}, Vector4f{1, 0, 0, 1}};
    mesh->SetTangents(tangents, 3);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetQuality(1);
    dynamic_cast<Transform*>(holder->GetTransform())->SetLocalPosition(Vector3f(5, 0, 0));
    // Here the bind poses are left as they were made, unlike in the prepare test, so bone 1 moves
    // its vertex by the full (2, 3, 0) relative to the root.
    renderer->SetBones({MakeBone(Vector3f(5, 0, 0))->GetInstanceID(), MakeBone(Vector3f(7, 3, 0))->GetInstanceID()});

    Mesh* target = dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0));
    renderer->BakeMesh(*target);
    ASSERT_EQ(target->GetVertexCount(), 3);
    Vector3f positions[3];
    target->GetVertices(positions);
    // Vertex 1 goes from (0, 1, 0) by (2, 3, 0) to (2, 4, 0). The root's own position is taken
    // out, so the baked mesh is in the renderer's local space.
    EXPECT_EQ(positions[1], Vector3f(2, 4, 0));
    // Vertex 2 rides bone 0, which coincides with the root, and stays where it was.
    EXPECT_EQ(positions[2], Vector3f(1, 0, 0));
    const uint32_t channels = target->GetAvailableChannels();
    EXPECT_NE(channels & kVertexMaskColor, 0u);
    EXPECT_NE(channels & kVertexMaskTexCoord1, 0u);
    EXPECT_NE(channels & kVertexMaskTangent, 0u);
    ColorRGBA32 bakedColors[3];
    target->GetColors32(bakedColors);
    EXPECT_EQ(bakedColors[1].g, 60);
    Vector2f bakedUV2[3];
    target->GetUV(1, bakedUV2);
    EXPECT_EQ(bakedUV2[2], Vector2f(0.125f, 1));
    // The positions are already deformed, so the target carries no bone influences that could
    // deform them a second time.
    EXPECT_TRUE(target->GetSkin().empty());
    std::vector<uint32_t> indices;
    target->GetIndices(indices, 0);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2}));
    // The bones' boxes: vertex 1 alone on bone 1 at (2, 4, 0), vertices 0 and 2 on bone 0.
    const AABB& box = target->GetLocalAABB();
    // The box is stored as centre and half size, so centre plus extent is the upper corner and
    // centre minus extent the lower one.
    EXPECT_FLOAT_EQ(box.m_Center.x + box.m_Extent.x, 2.0f);
    EXPECT_FLOAT_EQ(box.m_Center.y + box.m_Extent.y, 4.0f);
    EXPECT_FLOAT_EQ(box.m_Center.y - box.m_Extent.y, 0.0f);
}

namespace
{
// Asks Python's zlib for the checksum and returns it as decimal text, which gives the tests a
// reference independent of the code they check. Error output is joined to the result, so a missing
// interpreter or a failing script shows up in the mismatch message. If the pipe cannot be opened
// the result is empty and the comparison fails as well.
std::string PythonCrc32(const std::string& name)
{
    const std::string command = "/usr/bin/python3 -c 'import sys, zlib; sys.stdout.write(str(zlib.crc32(sys.argv[1].encode())))' '" +
                                name + "' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        size_t got;
        while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}
} // namespace

TEST_F(SkinnedRendererTest, BlendShapeAttributesHashNamesAsZlibDoes)
{
    const BlendshapePropertyBinding& binding = GetBlendshapePropertyBinding();
    // Besides a plain name the list has one with a space and one with two-byte UTF-8 letters,
    // since the checksum runs over the bytes and not over characters.
    for (const char* name : {"bulge", "", "Smile Left", "\xc3\xa9t\xc3\xa9"})
    {
        BlendshapeBoundCurve curve;
        ASSERT_TRUE(binding.ParseAttribute(std::string("blendShape.") + name, false, curve)) << name;
        // The hash covers only what follows the "blendShape." prefix, so Python is given the bare
        // name.
        EXPECT_EQ(std::to_string(curve.attribute), PythonCrc32(name)) << "python3's zlib.crc32 of " << name;
    }
    BlendshapeBoundCurve curve;
    EXPECT_FALSE(binding.ParseAttribute("blendShape.bulge", true, curve)); // object-reference curve
    // The prefix is matched with its exact case, and a small s is enough to refuse the attribute.
    EXPECT_FALSE(binding.ParseAttribute("blendshape.bulge", false, curve));
    GenericBinding generic;
    EXPECT_FALSE(binding.ParseAttribute("m_Enabled", false, generic));
    // The overload for a GenericBinding has to produce the same hash as the one for a bound curve.
    ASSERT_TRUE(binding.ParseAttribute("blendShape.bulge", false, generic));
    EXPECT_EQ(std::to_string(generic.attribute), PythonCrc32("bulge"));
}

TEST_F(SkinnedRendererTest, BoundCurvesReadAndWriteTheChannelWeight)
{
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    // A second channel "squash" at index 1 with the hash the mesh tool stores.
    MeshBlendShapeChannel squash;
    squash.name = "squash";
    squash.frameCount = 1;
    const BlendshapePropertyBinding& binding = GetBlendshapePropertyBinding();
    BlendshapeBoundCurve probe;
    binding.ParseAttribute("blendShape.squash", false, probe);
    // Taking the hash from the binding itself keeps a hand-written number out of the test and
    // guarantees that the channel matches the curve parsed below.
    squash.nameHash = probe.attribute;
    mesh->GetBlendShapeData().channels.push_back(squash);
    binding.ParseAttribute("blendShape.bulge", false, probe);
    // MakeSkinnedMesh gives its channel a name but no hash. Binding goes by hash, so "bulge" needs
    // one too.
    mesh->GetBlendShapeData().channels[0].nameHash = probe.attribute;

    // No mesh yet: the curve stays unbound.
    BlendshapeBoundCurve curve;
    // Parsing works on the text alone and succeeds without a mesh. Only the bind step needs the
    // renderer's channels.
    ASSERT_TRUE(binding.ParseAttribute("blendShape.squash", false, curve));
    EXPECT_EQ(binding.BindValueType(*renderer, curve), -1);
    renderer->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_EQ(binding.BindValueType(*renderer, curve), 100002);
    // The channel index is found by comparing hashes, and "squash" was pushed after "bulge".
    EXPECT_EQ(curve.boundIndex, 1);
    binding.SetFloatValue(curve, 75.0f);
    // The write goes through the curve to the renderer, and it lands at index 1 although no weight
    // was set before.
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 75.0f);
    EXPECT_EQ(binding.GetFloatValue(curve), 75.0f);
    EXPECT_EQ(binding.CurveAttributeToSerializedPath(curve), "m_BlendShapeWeights.Array.data[1]");

    BlendshapeBoundCurve unknown;
    binding.ParseAttribute("blendShape.wink", false, unknown);
    // The name parses, but no channel has its hash, so the result is the same -1 as without a
    // mesh.
    EXPECT_EQ(binding.BindValueType(*renderer, unknown), -1);

    struct PathCase
    {
        const char* path;
        const char* attribute;
    };
    // The index between the brackets selects the channel name. A missing closing bracket is
    // tolerated, while index 2 with two channels, empty brackets, or another property's array all
    // give an empty answer.
    for (const PathCase c : {PathCase{"m_BlendShapeWeights.Array.data[0]", "blendShape.bulge"},
                             PathCase{"m_BlendShapeWeights.Array.data[1", "blendShape.squash"},
                             PathCase{"m_BlendShapeWeights.Array.data[2]", ""},
                             PathCase{"m_BlendShapeWeights.Array.data[]", ""}, PathCase{"m_Materials.Array.data[0]", ""}})
        EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*renderer, c.path), c.attribute) << c.path;
    // A target that is not a skinned renderer answers nothing.
    EXPECT_EQ(binding.SerializedPropertyPathToCurveAttribute(*holder, "m_BlendShapeWeights.Array.data[0]"), "");
}

TEST_F(SkinnedRendererTest, TheRegistryBindsBlendShapeCurvesThroughSlotTwenty)
{
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    // The registry must hand out the same shared binding object that the tests above use directly,
    // so addresses are compared.
    ASSERT_EQ(registry.GetBinding(kBindBlendShapeWeight), &GetBlendshapePropertyBinding());
    GameObject* holder = nullptr;
    SkinnedMeshRenderer* renderer = MakeRenderer(holder);
    Mesh* mesh = MakeSkinnedMesh(dynamic_cast<Mesh*>(MakeAt(Mesh::kClassId, 0)), 2, true);
    // This hash function and the parser must agree on the value, or the bind below would not find
    // the channel.
    mesh->GetBlendShapeData().channels[0].nameHash = AnimationAttributeHash("bulge");
    renderer->SetSharedMesh(mesh->GetInstanceID());

    GenericBinding binding;
    ASSERT_TRUE(registry.ParseCustomAttribute(SkinnedMeshRenderer::kClassId, "blendShape.bulge", false, binding));
    EXPECT_EQ(binding.customType, kBindBlendShapeWeight);
    BoundCurve bound;
    Transform* transform = dynamic_cast<Transform*>(holder->GetTransform());
    // The bind starts from the transform and has to find the renderer on the same game object,
    // using the class and hash stored in the binding.
    ASSERT_EQ(registry.BindFloat(binding, *transform, bound), kBindFloatValue);
    EXPECT_EQ(bound.targetObject, renderer);
    // The result is false although the weight is written, as the next check shows, so it must not
    // be read as a success flag.
    EXPECT_FALSE(bound.SetFloatValue(40.0f));
    EXPECT_EQ(renderer->GetBlendShapeWeight(0), 40.0f);
    EXPECT_EQ(bound.GetFloatValue(), 40.0f);

    // A shape the mesh lacks stays unbound.
    GenericBinding missing;
    // An attribute is accepted by its form, before any mesh is looked at. That the shape does not
    // exist comes out only when binding.
    ASSERT_TRUE(registry.ParseCustomAttribute(SkinnedMeshRenderer::kClassId, "blendShape.wink", false, missing));
    BoundCurve unbound;
    EXPECT_EQ(registry.BindFloat(missing, *transform, unbound), kBindNoValue);
    EXPECT_EQ(unbound.targetType, kUnbound);
}
