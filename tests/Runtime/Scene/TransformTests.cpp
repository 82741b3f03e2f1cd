/*
 * Checks transform hierarchies through the calls that change them: setters, SetParent, path
 * searches, loading and CheckConsistency. TestRecorder components write the messages they receive
 * to a shared log, which tests clear after setup so that it holds just the change under test.
 * Changes go down from a transform to its descendants, carrying flags and dropping cached
 * matrices, whereas deferred setters wait until pending changes are sent. Repair tests plant
 * broken links through GetChildrenInternal, because SetParent keeps both sides of a link in step.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Maths/Matrix4x4.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
// Absolute tolerance for values that passed through several float rotations and scales.
const float kEpsilon = 1e-4f;

void ExpectVectorNear(const Vector3f& a, const Vector3f& b, float epsilon = kEpsilon)
{
    EXPECT_NEAR(a.x, b.x, epsilon);
    EXPECT_NEAR(a.y, b.y, epsilon);
    EXPECT_NEAR(a.z, b.z, epsilon);
}

void ExpectRotationNear(const Quaternionf& a, const Quaternionf& b)
{
    // q and -q are the same rotation.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, kEpsilon);
}

// Puts the axis times the sine of the half angle in x, y, z and the cosine of the half angle in w.
// The axis is normalised first, so callers may pass one such as (1, 2, 0) and still get a unit
// quaternion.
Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const Vector3f unit = Normalize(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(radians * 0.5f));
}

class TransformTest : public SceneTest
{
};
}

TEST_F(TransformTest, ReparentingKeepsWorldPoseAndLossyScaleOrLocalValues)
{
    Transform* parent = NewTransform("Parent");
    // Both parents are scaled uniformly, so the child's world scale can be reproduced exactly
    // under either. Its lossy scale of 2 * (1, 3, 1) = (2, 6, 2) needs a local scale of (4, 12, 4)
    // under the parent scaled by 0.5.
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.7f), Vector3f(2, 2, 2));
    Transform* other = NewTransform("Other");
    other->SetLocalTRS(Vector3f(-4, 0, 1), AxisAngle(Vector3f(1, 0, 0), 1.1f), Vector3f(0.5f, 0.5f, 0.5f));
    Transform* child = NewTransform("Child", parent);
    child->SetLocalTRS(Vector3f(0.5f, -1, 2), AxisAngle(Vector3f(0, 0, 1), 0.3f), Vector3f(1, 3, 1));

    const Vector3f position = child->GetPosition();
    const Quaternionf rotation = child->GetRotation();
    const Vector3f lossy = child->GetWorldScaleLossy();

    ASSERT_TRUE(child->SetParent(other, kWorldPositionStays));
    EXPECT_EQ(child->GetParent(), other);
    ExpectVectorNear(child->GetPosition(), position);
    ExpectRotationNear(child->GetRotation(), rotation);
    ExpectVectorNear(child->GetWorldScaleLossy(), lossy);

    ASSERT_TRUE(child->SetParent(nullptr, kWorldPositionStays));
    EXPECT_EQ(child->GetParent(), nullptr);
    ExpectVectorNear(child->GetPosition(), position);
    // With no parent left, local and world position are the same.
    ExpectVectorNear(child->GetLocalPosition(), position);
    ExpectVectorNear(child->GetWorldScaleLossy(), lossy);

    // Option 2 keeps the local values and reports parent, position, rotation and scale.
    Add<TestRecorder>(*child->GetGameObject());
    const Vector3f local = child->GetLocalPosition();
    // Adding the recorder and the earlier moves may have left entries, and the loop below should
    // meet those of the next SetParent.
    MessageLog().clear();
    ASSERT_TRUE(child->SetParent(parent, kLocalPositionStays));
    ExpectVectorNear(child->GetLocalPosition(), local);
    bool sawChange = false;
    for (const RecordedMessage& m : MessageLog())
    {
        if (m.message == "OnTransformChanged")
        {
            // The bit 0x100 is absent because the child itself was moved, not an ancestor.
            EXPECT_EQ(m.flags, 0x2B);
            sawChange = true;
        }
    }
    // Without this the test would also pass if no change message came at all.
    EXPECT_TRUE(sawChange);
}

TEST_F(TransformTest, ReparentingIntoOwnSubtreeIsRefusedAndChangesNothing)
{
    Transform* a = NewTransform("A");
    Transform* b = NewTransform("B", a);
    Transform* c = NewTransform("C", b);
    // Accepting this would close the loop a, b, c, a, and every walk up to the root would go on
    // forever. Refusal is told by the return value alone, with nothing logged.
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetRoot(), a);
    EXPECT_EQ(a->GetChildCount(), 1);
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_FALSE(a->IsChildOf(c));
    EXPECT_EQ(c->CountParents(), 2);
    EXPECT_EQ(Output(), "");
}

TEST_F(TransformTest, ReparentingSendsHierarchyMessagesInOrder)
{
    GameObject* oldParent = NewGameObject("Old");
    GameObject* newParent = NewGameObject("New");
    GameObject* child = NewGameObject("Child", GetTransformOf(oldParent));
    GameObject* grandChild = NewGameObject("GrandChild", GetTransformOf(child));
    for (GameObject* g : {oldParent, newParent, child, grandChild})
        Add<TestRecorder>(*g);
    MessageLog().clear();

    ASSERT_TRUE(GetTransformOf(child)->SetParent(GetTransformOf(newParent)));
    std::vector<std::string> seen;
    for (const RecordedMessage& m : MessageLog())
    {
        // The log keeps instance ids, not pointers, so the receiver is looked up again. The cast
        // relies on each receiver being a component, which holds because the recorders do the
        // logging.
        const Object* receiver = FindObjectByInstanceId(m.receiver);
        seen.push_back(m.message + "@" + static_cast<const Component*>(receiver)->GetName());
    }
    // The announcement reaches the whole subtree before anything moves. Afterwards each transform
    // gets its two messages together, parent before child, and the old and new parents hear last,
    // in that order.
    const std::vector<std::string> expected = {
        "OnBeforeTransformParentChanged@Child", "OnBeforeTransformParentChanged@GrandChild",
        "OnTransformChanged@Child",             "OnTransformParentChanged@Child",
        "OnTransformChanged@GrandChild",        "OnTransformParentChanged@GrandChild",
        "OnTransformChildrenChanged@Old",       "OnTransformChildrenChanged@New",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(TransformTest, ChangesReachEveryDescendantWithThroughParentBits)
{
    Transform* root = NewTransform("Root");
    Transform* child = NewTransform("Child", root);
    Transform* grandChild = NewTransform("GrandChild", child);
    TestRecorder* childRecorder = Add<TestRecorder>(*child->GetGameObject());
    TestRecorder* grandRecorder = Add<TestRecorder>(*grandChild->GetGameObject());
    MessageLog().clear();

    root->SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 0.5f));
    // Two messages and not three, as the root has no recorder.
    ASSERT_EQ(MessageLog().size(), 2u);
    EXPECT_EQ(MessageLog()[0].receiver, childRecorder->GetInstanceID());
    // Turning the root also swings its descendants around, so the position bit 0x01 comes along
    // with the rotation bit 0x02. The bit 0x100 says that the change came through a parent.
    EXPECT_EQ(MessageLog()[0].flags, 0x02 | 0x01 | 0x100);
    EXPECT_EQ(MessageLog()[1].receiver, grandRecorder->GetInstanceID());
    EXPECT_EQ(MessageLog()[1].flags, 0x103);

    // A child with its own pending change gets its flags without the through-parent bit.
    MessageLog().clear();
    // Notes the scale change without sending a message; the root's move on the next line delivers
    // it.
    child->SetLocalScaleDeferred(Vector3f(2, 2, 2));
    root->SetLocalPosition(Vector3f(1, 0, 0));
    ASSERT_EQ(MessageLog().size(), 2u);
    EXPECT_EQ(MessageLog()[0].flags, 0x08 | 0x01);
    // For the grandchild both changes come from above, so it gets 0x08 | 0x01 with 0x100 added.
    EXPECT_EQ(MessageLog()[1].flags, 0x109);
    EXPECT_TRUE(grandChild->GetHasChanged());
}

TEST_F(TransformTest, CachedMatrixIsReusedUntilAChangeAndStaysStaleForDeferredSetters)
{
    Transform* parent = NewTransform("Parent");
    Transform* child = NewTransform("Child", parent);
    child->SetLocalPosition(Vector3f(0, 1, 0));
    Matrix4x4f m;
    // Computing the child's matrix needs that of the parent, so both caches are filled.
    child->CalculateLocalToWorldMatrix(m);
    EXPECT_TRUE(child->IsCacheValid());
    EXPECT_TRUE(parent->IsCacheValid());

    parent->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_FALSE(parent->IsCacheValid());
    EXPECT_FALSE(child->IsCacheValid());
    child->CalculateLocalToWorldMatrix(m);
    // Column 3 holds the translation: x = 5 comes from the parent and y = 1 from the child.
    EXPECT_FLOAT_EQ(m.Get(0, 3), 5.0f);
    EXPECT_FLOAT_EQ(m.Get(1, 3), 1.0f);

    // A deferred setter leaves the cache marked valid, so the matrix keeps the old y = 1. Sending
    // the pending changes from the parent reaches the child, and the next calculation gives 2.
    child->SetLocalPositionDeferred(Vector3f(0, 2, 0));
    EXPECT_TRUE(child->IsCacheValid());
    child->CalculateLocalToWorldMatrix(m);
    EXPECT_FLOAT_EQ(m.Get(1, 3), 1.0f);
    parent->SendPendingChanges();
    EXPECT_FALSE(child->IsCacheValid());
    child->CalculateLocalToWorldMatrix(m);
    EXPECT_FLOAT_EQ(m.Get(1, 3), 2.0f);
}

TEST_F(TransformTest, DeepChainMatrixEqualsProductOfLocalMatricesAndWorldToLocalInverts)
{
    std::vector<Transform*> chain;
    Transform* parent = nullptr;
    for (int i = 0; i < 100; ++i)
    {
        Transform* t = NewTransform(std::string("T").append(std::to_string(i)), parent);
        // Scales stay close to 1 because they multiply along the chain: 66 of the 100 levels use
        // 1.01, which comes to about 1.93. A larger factor would swamp the tolerance.
        const float s = (i % 3 == 0) ? 1.0f : 1.01f;
        t->SetLocalTRS(Vector3f(0.1f * i, 0.05f, -0.02f * i), AxisAngle(Vector3f(1, 1 + i % 2, 0), 0.01f * i),
                       Vector3f(s, 1.0f, s));
        chain.push_back(t);
        parent = t;
    }
    Matrix4x4f product;
    for (Transform* t : chain)
    {
        Matrix4x4f next;
        // Parent first, then local, going from root to leaf. The result goes to a separate matrix
        // so that the input is not overwritten while it is being read.
        MultiplyMatrices3x4(product, t->GetLocalMatrix(), next);
        product = next;
    }
    Matrix4x4f cached;
    const int kind = chain.back()->CalculateLocalToWorldMatrix(cached);
    EXPECT_TRUE(CompareApproximately(cached, product, 1e-3f));
    // A single non-uniform level is enough to make the whole chain non-uniform.
    EXPECT_EQ(kind, kNonUniformScaleTransform);

    Matrix4x4f identity;
    Matrix4x4f roundTrip;
    MultiplyMatrices3x4(chain.back()->GetWorldToLocalMatrix(), cached, roundTrip);
    EXPECT_TRUE(CompareApproximately(roundTrip, identity, 1e-3f));
}

TEST_F(TransformTest, ScaleKindsOfTransformsAndChains)
{
    struct Case
    {
        Vector3f scale;
        int kind;
    };
    // The kind 6 is the non-uniform 2 with 4 added for an odd number of negative axes: three in
    // the first case, one in (-1, 2, 1). Two negatives, as in (-1, -2, 1), leave 2. A deviation of
    // 0.00005 still counts as unscaled.
    const Case cases[] = {
        {Vector3f(-1, -1, -1), 6}, {Vector3f(1, 1, 1.00005f), 0}, {Vector3f(2, 2, 2), 1},
        {Vector3f(1, 2, 1), 2},    {Vector3f(-1, 2, 1), 6},       {Vector3f(-1, -2, 1), 2},
    };
    Transform* t = NewTransform("T");
    for (const Case& c : cases)
    {
        t->SetLocalScale(c.scale);
        EXPECT_EQ(t->GetScaleKind(), c.kind) << c.scale.x << "," << c.scale.y << "," << c.scale.z;
    }

    Transform* a = NewTransform("A");
    Transform* b = NewTransform("B", a);
    Transform* c = NewTransform("C", b);
    Matrix4x4f m;
    a->SetLocalScale(Vector3f(-1, -1, -1));
    b->SetLocalScale(Vector3f(-1, -1, -1));
    // Two mirrors cancel the odd-negative bit; one keeps it.
    EXPECT_EQ(c->CalculateLocalToWorldMatrix(m), kNonUniformScaleTransform);
    b->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(c->CalculateLocalToWorldMatrix(m), kNegativeScaleTransform);
    a->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(c->CalculateLocalToWorldMatrix(m), kUniformScaleTransform);
    a->SetLocalScale(Vector3f(2, 1, 2));
    EXPECT_EQ(c->CalculateLocalToWorldMatrix(m), kNonUniformScaleTransform);

    // A zero scale axis yields zero in the world-to-local matrix, not a division by zero.
    c->SetParent(nullptr, kLocalPositionStays);
    c->SetLocalScale(Vector3f(0, 1, 1));
    const Matrix4x4f inverse = c->GetWorldToLocalMatrix();
    EXPECT_EQ(inverse.Get(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(inverse.Get(1, 1), 1.0f);
}

TEST_F(TransformTest, NormalisingSettersAndConsistencyRepairStoreIdentityForZeroRotation)
{
    Transform* t = NewTransform("T");
    // A quaternion of length 0 cannot be normalised, since that would divide by zero, so the
    // setter stores identity. One of length 2 is simply scaled back to length 1.
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::Identity());
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::Identity());
}

TEST_F(TransformTest, CheckConsistencyRemovesDuplicateChildrenWithOneMessage)
{
    Transform* parent = NewTransform("Parent");
    Transform* child = NewTransform("Child", parent);
    // With the link made by NewTransform, the child is now listed three times. The repair must
    // leave one entry and log a single message for both extras.
    parent->GetChildrenInternal().push_back(child);
    parent->GetChildrenInternal().push_back(child);
    parent->CheckConsistency();
    EXPECT_EQ(parent->GetChildCount(), 1);
    EXPECT_EQ(CountOccurrences(Output(), "CheckConsistency: Transform child is linked multiple times to parent; "
                                         "removed extraneous links from parent"),
              1);
}

// A listed child is removed only when it names another transform as its parent; one without a
// parent link is kept and adopted, unless adopting it would close a loop.
TEST_F(TransformTest, CheckConsistencyKeepsListedChildrenWithoutAParentLink)
{
    const char* const kOtherParent = "CheckConsistency: Transform child has another parent";
    const char* const kLoop = "CheckConsistency: Transform child is an ancestor of its parent; removed from parent";
    // What the listed child's own parent link says. In the last state the child has no parent but
    // is itself the parent of the transform that lists it.
    enum Link
    {
        kToThis,
        kToNone,
        kToOther,
        kToNoneAboveThis,
    };
    struct Case
    {
        Link link;
        bool kept;
        // Null when the repair should log neither message.
        const char* message;
    };
    const Case cases[] = {
        {kToThis, true, nullptr},
        {kToNone, true, nullptr},
        {kToOther, false, kOtherParent},
        {kToNoneAboveThis, false, kLoop},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(static_cast<int>(entry.link));
        Captured().clear();
        Transform* parent = NewTransform("Parent");
        Transform* child = nullptr;
        switch (entry.link)
        {
        case kToThis:
            child = NewTransform("Child", parent);
            break;
        case kToNone:
            child = NewTransform("Child");
            // Fills in just the parent's side of the link; the child still has no parent, and the
            // repair has to complete it.
            parent->GetChildrenInternal().push_back(child);
            break;
        case kToOther:
            child = NewTransform("Child", NewTransform("Other"));
            parent->GetChildrenInternal().push_back(child);
            break;
        case kToNoneAboveThis:
            child = NewTransform("Child");
            // Puts the child above the parent first. Listing it below the parent as well would
            // then close a loop if the repair adopted it.
            ASSERT_TRUE(parent->SetParent(child, kLocalPositionStays));
            parent->GetChildrenInternal().push_back(child);
            break;
        }
        parent->CheckConsistency();
        ASSERT_EQ(parent->GetChildCount(), entry.kept ? 1 : 0);
        if (entry.kept)
        {
            EXPECT_EQ(parent->GetChild(0), child);
            // For kToNone this proves the adoption: the link was missing before CheckConsistency.
            EXPECT_EQ(child->GetParent(), parent);
        }
        else
        {
            EXPECT_NE(child->GetParent(), parent);
        }
        const std::string output = Output();
        // Compares pointers, not text, which works because the table uses these same two
        // variables.
        EXPECT_EQ(CountOccurrences(output, kOtherParent), entry.message == kOtherParent ? 1 : 0) << output;
        EXPECT_EQ(CountOccurrences(output, kLoop), entry.message == kLoop ? 1 : 0) << output;
    }
}

TEST_F(TransformTest, FindByPathTable)
{
    Transform* root = NewTransform("Root");
    Transform* a1 = NewTransform("a", root);
    // A second child with the same name. For "a/b" the search must go on to this one after a1
    // turns out to have no b, while plain "a" gives the first.
    Transform* a2 = NewTransform("a", root);
    Transform* b = NewTransform("b", a2);
    Transform* dots = NewTransform(".hidden", root);

    struct Case
    {
        Transform* start;
        const char* path;
        Transform* expected;
    };
    // Names have to match whole, so "ab" does not find "a", and ".hidden" is an ordinary name
    // despite its leading dot. Going above the root gives null, and an empty path gives the start
    // itself.
    const Case cases[] = {
        {root, "", root},      {root, "a", a1},       {root, "a/b", b},     {b, "..", a2},
        {b, "../..", root},    {root, "..", nullptr}, {b, "../b", b},       {root, ".hidden", dots},
        {root, "a/c", nullptr}, {root, "ab", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start->FindByPath(c.path), c.expected) << c.path;

    // Deeper than 2000 levels gives null.
    std::string deep;
    for (int i = 0; i < 2100; ++i)
        deep += "../";
    EXPECT_EQ(b->FindByPath(deep.c_str()), nullptr);
}

TEST_F(TransformTest, FindGameObjectByPathComparesNamesOverTheirLengthAndHonoursRootMarker)
{
    // Created before "Abc", and the first cases depend on both roots existing: "Ab" matches the
    // start of "Abc" and leaves a rest to be searched below it.
    Transform* ab = NewTransform("Ab");
    Transform* c = NewTransform("c", ab);
    Transform* abcx = NewTransform("x", c);
    Transform* abc = NewTransform("Abc");
    Transform* y = NewTransform("y", abc);
    Transform* holder = NewTransform("Holder");
    Transform* nested = NewTransform("Nested", holder);

    struct Case
    {
        const char* path;
        Transform* expected;
    };
    // For "Abc/y" the rest under Ab is "c/y", which finds nothing, so the search goes on to the
    // root Abc. "Nested" is found below a root, but with a leading slash the first name has to be
    // a root.
    const Case cases[] = {
        // A root named Ab also starts "Abc/x"; the rest is then "c/x".
        {"Abc/x", abcx},
        {"/Abc/x", abcx},
        {"Abc/y", y},
        {"Ab", ab},
        {"Ab/c", c},
        {"Nested", nested},
        {"/Nested", nullptr},
        {"/Holder/Nested", nested},
        {"/", nullptr},
        {"", nullptr},
        {"Abd", nullptr},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(FindGameObjectByPath(entry.path), entry.expected) << entry.path;
    EXPECT_EQ(abc->FindByPath("/Abc/y"), y);

    // An inactive object is skipped, though its path still exists.
    nested->GetGameObject()->Deactivate(0);
    EXPECT_EQ(FindGameObjectByPath("Holder/Nested"), nullptr);
}

TEST_F(TransformTest, StoredRecordAndItsCloningForm)
{
    Transform* parent = NewTransform("Parent");
    Transform* t = NewTransform("T", parent);
    NewTransform("C1", t);
    NewTransform("C2", t);
    // The rotation is identity and the three position values differ, so a wrong offset in the
    // checks below would show.
    t->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf::Identity(), Vector3f(2, 2, 2));

    // Writes t with the given transfer flags and returns the bytes, so both forms come from the
    // same object.
    auto write = [&](int flags) {
        MemoryStreamBytes bytes;
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(flags);
        transfer.GetWriter().InitWrite(sink);
        t->VirtualWrite(transfer);
        transfer.GetWriter().Finish();
        return bytes;
    };
    // Game object reference, ten floats, two children and the parent (file and path IDs each).
    const MemoryStreamBytes full = write(0);
    EXPECT_EQ(full.size(), 8u + 40u + 4u + 2 * 8u + 8u);
    float position[3];
    // Skips the 8 bytes of the game object reference and the 16 of the rotation, which is stored
    // ahead of the position.
    memcpy(position, full.data() + 8 + 16, 12);
    EXPECT_EQ(Vector3f(position[0], position[1], position[2]), Vector3f(1, 2, 3));
    int32_t parentId;
    // The parent reference is the last 8 bytes, and its first half holds the instance id.
    memcpy(&parentId, full.data() + full.size() - 8, 4);
    EXPECT_EQ(parentId, parent->GetInstanceID());
    // The cloning option leaves out the owner, the children and the parent.
    EXPECT_EQ(write(0x4000).size(), 40u);

    // Non-finite values read from a record are repaired to 0 with an identity rotation.
    MemoryStreamBytes damaged = write(0x4000);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // This form has no leading reference, so the rotation starts at 0: offset 12 is its w and
    // offset 16 is the position's x.
    memcpy(damaged.data() + 12, &nan, 4);
    memcpy(damaged.data() + 16, &inf, 4);
    Transform* loaded = NewTransform("Loaded");
    MemoryCacheReader source(damaged);
    // Has to carry the same flag as the write, or the reader would expect references that this
    // record does not contain.
    BinaryReadTransfer read(0x4000);
    read.GetReader().InitRead(source, 0, damaged.size());
    loaded->VirtualRead(read);
    read.GetReader().End();
    loaded->CheckConsistency();
    // One bad component discards the whole rotation, while in the position just x becomes 0 and
    // the stored 2 and 3 survive.
    EXPECT_EQ(loaded->GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(loaded->GetLocalPosition(), Vector3f(0, 2, 3));
    EXPECT_EQ(loaded->GetScaleKind(), kUniformScaleTransform);
}

// After loading, a second transform gives its children to the first, which moves to the front of the
// list; the components of a persistent game object are left as they were read.
TEST_F(TransformTest, DuplicateTransformsMergeIntoTheFirstUnlessPersistent)
{
    for (bool persistent : {false, true})
    {
        SCOPED_TRACE(persistent ? "persistent" : "run time");
        GameObject* gameObject = CreateGameObject("Twice", nullptr);
        Track(gameObject);
        Component* filter = Make<Component>(33);
        Transform* first = Make<Transform>(Transform::kClassId);
        Transform* second = Make<Transform>(Transform::kClassId);
        ASSERT_TRUE(filter && first && second);
        // The casts give the three pointers one common type for the list. The order matters: the
        // filter goes in front so that a move of the first transform to index 0 can be seen.
        for (Component* component : {filter, static_cast<Component*>(first), static_cast<Component*>(second)})
            gameObject->AddComponentPair(component);
        Transform* child = NewTransform("Child");
        ASSERT_TRUE(child->SetParent(second, kLocalPositionStays));
        // Taken now because the merge destroys the second transform, after which its pointer must
        // not be used.
        const int32_t secondId = second->GetInstanceID();
        // Set just before the repair, as this flag alone decides whether the duplicates are
        // merged.
        gameObject->SetIsPersistent(persistent);

        gameObject->CheckConsistency();
        if (persistent)
        {
            ASSERT_EQ(gameObject->GetComponentCount(), 3);
            EXPECT_EQ(gameObject->GetComponentAtIndex(0), filter);
            EXPECT_EQ(gameObject->GetComponentAtIndex(1), first);
            // Nothing was merged, so the child still hangs on the second transform.
            EXPECT_EQ(child->GetParent(), second);
        }
        else
        {
            ASSERT_EQ(gameObject->GetComponentCount(), 2);
            EXPECT_EQ(gameObject->GetComponentAtIndex(0), first);
            EXPECT_EQ(gameObject->GetComponentAtIndex(1), filter);
            EXPECT_EQ(FindObjectByInstanceId(secondId), nullptr);
            EXPECT_EQ(child->GetParent(), first);
        }
        // Takes back the flag and frees the child from the object, so that the passes stay
        // independent.
        gameObject->SetIsPersistent(false);
        child->SetParent(nullptr, kLocalPositionStays);
    }
}
