// Transforms whose parent and child links were read damaged: the after-load repair leaves a
// hierarchy without stale or cyclic links, and destroying it afterwards must not crash.
#include <ostream>
#include <set>
#include <vector>

#include "Runtime/Serialize/LoadAwakeQueue.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
const char kParentUnloadable[] =
    "CheckConsistency: Transform parent can't be loaded or is not a transform; the transform becomes a root";
const char kParentCycle[] = "CheckConsistency: Transform parent link forms a cycle; the transform becomes a root";
const char kChildUnloadable[] = "CheckConsistency: Transform child can't be loaded";
const char kChildOtherParent[] = "CheckConsistency: Transform child has another parent";

void Put(MemoryStreamBytes& bytes, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

void PutReference(MemoryStreamBytes& bytes, int32_t instanceID)
{
    const int32_t pathID = 0;
    Put(bytes, &instanceID, 4);
    Put(bytes, &pathID, 4);
}

// Reads a stored transform record with the given links into t, as the loader does: the
// references stay identifiers until first use.
void ReadLinks(Transform& t, const std::vector<int32_t>& children, int32_t father)
{
    MemoryStreamBytes bytes;
    PutReference(bytes, t.GetGameObject()->GetInstanceID());
    const float pose[10] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    Put(bytes, pose, sizeof(pose));
    const int32_t count = static_cast<int32_t>(children.size());
    Put(bytes, &count, 4);
    for (int32_t child : children)
        PutReference(bytes, child);
    PutReference(bytes, father);
    MemoryCacheReader source(bytes);
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    t.VirtualRead(read);
    read.GetReader().End();
}

struct Corruption
{
    const char* name;
    // Children and father of the transforms A, B and C (0: none, -1: a destroyed transform,
    // -2: A's game object, 'A', 'B', 'C': that transform).
    std::vector<int32_t> childrenA, childrenB, childrenC;
    int32_t fatherA, fatherB, fatherC;
    const char* error;
    // Expected parent of each after the repair (0: a root) and the destruction order.
    char parentA, parentB, parentC;
    const char* destroyOrder;
};

void PrintTo(const Corruption& corruption, std::ostream* out)
{
    *out << corruption.name;
}

const Corruption kCorruptions[] = {
    {"father missing", {'C'}, {}, {}, 0, 0, -1, kParentUnloadable, 0, 0, 0, "CAB"},
    {"father not a transform", {'C'}, {}, {}, 0, 0, -2, kParentUnloadable, 0, 0, 0, "CAB"},
    {"father is itself", {'C'}, {}, {'C'}, 0, 0, 'C', kParentCycle, 0, 0, 0, "CAB"},
    {"two-node cycle", {}, {'C'}, {'B'}, 0, 'C', 'B', kParentCycle, 0, 0, 'B', "CBA"},
    {"three-node cycle", {'C'}, {'A'}, {'B'}, 'B', 'C', 'A', kParentCycle, 0, 'C', 'A', "BCA"},
    {"child under the wrong father", {'C'}, {}, {}, 0, 0, 'B', kChildOtherParent, 0, 0, 'B', "CAB"},
    {"child listed twice by two fathers", {'C'}, {'C'}, {}, 0, 0, 'A', kChildOtherParent, 0, 0, 'A', "CBA"},
    {"child is a destroyed transform", {-1, 'C'}, {}, {}, 0, 0, 'A', kChildUnloadable, 0, 0, 'A', "CAB"},
};
}

class TransformConsistencyTest : public SceneTest, public ::testing::WithParamInterface<Corruption>
{
};

TEST_P(TransformConsistencyTest, RepairAfterLoadingLeavesNoStaleOrCyclicLinksAndDestructionIsSafe)
{
    const Corruption& c = GetParam();
    Transform* t[3] = {NewTransform("A"), NewTransform("B"), NewTransform("C")};
    GameObject* gone = CreateGameObject("Gone", "Transform", nullptr);
    const int32_t destroyedId = GetTransformOf(gone)->GetInstanceID();
    DestroyObjectImmediately(gone, false);
    ASSERT_EQ(FindObjectByInstanceId(destroyedId), nullptr);

    auto id = [&](int32_t code) -> int32_t {
        if (code == 0)
            return 0;
        if (code == -1)
            return destroyedId;
        if (code == -2)
            return t[0]->GetGameObject()->GetInstanceID();
        return t[code - 'A']->GetInstanceID();
    };
    auto ids = [&](const std::vector<int32_t>& codes) {
        std::vector<int32_t> out;
        for (int32_t code : codes)
            out.push_back(id(code));
        return out;
    };
    const std::vector<int32_t> children[3] = {ids(c.childrenA), ids(c.childrenB), ids(c.childrenC)};
    const int32_t fathers[3] = {id(c.fatherA), id(c.fatherB), id(c.fatherC)};
    for (int i = 0; i < 3; ++i)
        ReadLinks(*t[i], children[i], fathers[i]);

    // The load path: every object is repaired before any after-load step walks the hierarchy.
    LoadAwakeQueue queue(79);
    for (Transform* transform : t)
        queue.Add(transform);
    queue.AwakeByInstanceId(3);
    EXPECT_GE(CountOccurrences(Output(), c.error), 1) << Output();

    const char expectedParents[3] = {c.parentA, c.parentB, c.parentC};
    for (int i = 0; i < 3; ++i)
    {
        Transform* expected = expectedParents[i] ? t[expectedParents[i] - 'A'] : nullptr;
        EXPECT_EQ(t[i]->GetParent(), expected) << "transform " << char('A' + i);
        // Every listed child names this transform as its father, once; the chain up ends.
        std::set<Transform*> seen;
        for (int k = 0; k < t[i]->GetChildCount(); ++k)
        {
            Transform* child = t[i]->GetChild(k);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(child->GetParent(), t[i]);
            EXPECT_TRUE(seen.insert(child).second);
        }
        if (Transform* parent = t[i]->GetParent())
        {
            int listed = 0;
            for (int k = 0; k < parent->GetChildCount(); ++k)
                listed += parent->GetChild(k) == t[i] ? 1 : 0;
            EXPECT_EQ(listed, 1);
        }
        EXPECT_LT(t[i]->CountParents(), 3);
    }

    // Destroying a child first used to leave its parent holding a freed link.
    int32_t gameObjectIds[3];
    for (int i = 0; i < 3; ++i)
        gameObjectIds[i] = t[i]->GetGameObject()->GetInstanceID();
    for (const char* which = c.destroyOrder; *which; ++which)
    {
        if (Object* object = FindObjectByInstanceId(gameObjectIds[*which - 'A']))
            DestroyObjectImmediately(object, false);
    }
    for (int32_t gameObjectId : gameObjectIds)
        EXPECT_EQ(FindObjectByInstanceId(gameObjectId), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Corruptions, TransformConsistencyTest, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += (*p == ' ' || *p == '-') ? '_' : *p;
                             return name;
                         });

// The destruction walks stop on a hierarchy that links back into itself even when no repair
// ran: each game object is told and freed once.
TEST_F(SceneTest, DestroyingACyclicHierarchyFreesEachGameObjectOnce)
{
    Transform* b = NewTransform("B");
    Transform* c = NewTransform("C");
    b->GetChildrenInternal().push_back(c);
    c->SetParentInternal(b);
    c->GetChildrenInternal().push_back(b);
    const int32_t ids[2] = {b->GetGameObject()->GetInstanceID(), c->GetGameObject()->GetInstanceID()};
    int destroyCalls = 0;
    TestBehaviour* behaviour = Add<TestBehaviour>(*c->GetGameObject());
    behaviour->onWillDestroy = [&](TestBehaviour&) { ++destroyCalls; };
    DestroyObjectImmediately(b->GetGameObject(), false);
    EXPECT_EQ(destroyCalls, 1);
    for (int32_t id : ids)
        EXPECT_EQ(FindObjectByInstanceId(id), nullptr);
}

// A damaged record can make a game object own its own parent transform; asking whether it is
// active then ends instead of recursing through the loop.
TEST_F(SceneTest, GameObjectThatIsItsOwnAncestorAnswersActivityWithoutRecursing)
{
    GameObject* gameObject = NewGameObject("Loop");
    Transform* own = GetTransformOf(gameObject);
    Transform* stray = Make<Transform>(Transform::kClassId);
    stray->SetGameObjectInternal(gameObject);
    own->SetParentInternal(stray);
    stray->GetChildrenInternal().push_back(own);
    gameObject->TransformParentHasChanged();
    EXPECT_FALSE(gameObject->IsActive());
    own->SetParentInternal(nullptr);
    stray->GetChildrenInternal().clear();
    stray->SetGameObjectInternal(nullptr);
}
