/*
 * Checks how game objects, cameras and components are found by tag, by class and through the
 * hierarchy, how a message reaches active objects, and how authorization bits are granted. The
 * tests build small hierarchies, switch parts of them off, and compare which objects are found and
 * in what order. Tags start from a reset table in each test, but the authorization state is
 * global, so the test that changes it puts the granted bits back.
 */
#include "Runtime/Scene/GameObjectLookups.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
class GameObjectLookupTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ResetTagsAndLayers();
        RegisterTag(20000, "Enemy");
    }
};
}

TEST_F(GameObjectLookupTest, TagSearchesFollowLinkOrderAndActivity)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    first->SetTag(20000);
    second->SetTag(20000);
    EXPECT_EQ(FindGameObjectWithTag(20000), first);
    std::vector<GameObject*> all;
    FindGameObjectsWithTag(20000, all);
    EXPECT_EQ(all, (std::vector<GameObject*>{first, second}));
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);

    // Switching the object off and on links it again at the end, so the second object now comes
    // first in the search.
    first->Deactivate(0);
    first->Activate();
    EXPECT_EQ(FindGameObjectWithTag(20000), second);

    EXPECT_EQ(TagNameToId("Enemy"), 20000);
    // An unknown name gives -1 and a console message rather than a new tag.
    EXPECT_EQ(TagNameToId("Ghost"), -1);
    EXPECT_NE(Output().find("Tag: Ghost is not defined!"), std::string::npos);
}

TEST_F(GameObjectLookupTest, MainCameraIsTheFirstEnabledTaggedCamera)
{
    GameObject* off = NewGameObject("Off");
    GameObject* on = NewGameObject("On");
    GameObject* untagged = NewGameObject("Untagged");
    TestCamera* offCamera = Add<TestCamera>(*off);
    TestCamera* onCamera = Add<TestCamera>(*on);
    Add<TestCamera>(*untagged);
    // All three cameras are enabled here, so the missing tag alone is what rules them out.
    EXPECT_EQ(FindMainCamera(), nullptr);
    off->SetTag(kMainCameraTag);
    on->SetTag(kMainCameraTag);
    offCamera->SetEnabled(false);
    // The camera made first is tagged too but disabled, so the search passes over it to the next.
    EXPECT_EQ(FindMainCamera(), onCamera);
    onCamera->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(GameObjectLookupTest, ComponentSearchesThroughTheHierarchy)
{
    GameObject* root = NewGameObject("Root");
    GameObject* inactive = NewGameObject("Inactive", GetTransformOf(root));
    GameObject* below = NewGameObject("Below", GetTransformOf(inactive));
    GameObject* active = NewGameObject("Active", GetTransformOf(root));
    TestBehaviour* rootBehaviour = Add<TestBehaviour>(*root);
    TestBehaviour* belowBehaviour = Add<TestBehaviour>(*below);
    TestBehaviour* activeBehaviour = Add<TestBehaviour>(*active);
    TestCamera* camera = Add<TestCamera>(*active);
    // This also takes Below out of searches for active objects, although Below itself is never
    // switched off.
    inactive->Deactivate(0);

    std::vector<Object*> found;
    GetComponentsInChildren(*root, false, Behaviour::kClassId, found);
    // Asking for Behaviour also finds classes derived from it, hence the camera. The order is
    // parent before child, then components in the order they were added.
    EXPECT_EQ(found, (std::vector<Object*>{rootBehaviour, activeBehaviour, camera}));
    found.clear();
    GetComponentsInChildren(*root, true, TestBehaviour::kClassId, found);
    // With inactive objects included, the whole branch under Inactive comes before its sibling
    // Active, so the walk goes depth first.
    EXPECT_EQ(found, (std::vector<Object*>{rootBehaviour, belowBehaviour, activeBehaviour}));
    found.clear();
    GetComponentsOfExactClassInChildren(*root, TestBehaviour::kClassId, found);
    EXPECT_EQ(found.size(), 3u);

    EXPECT_EQ(FindComponentExactInParents(*below, TestBehaviour::kClassId), belowBehaviour);
    // The search starts at the given object and then climbs: Below finds its own component, while
    // Inactive has none and gets the root's. The camera on the sibling branch is never met, so the
    // next search gives null.
    EXPECT_EQ(FindComponentExactInParents(*inactive, TestBehaviour::kClassId), rootBehaviour);
    EXPECT_EQ(FindComponentExactInParents(*inactive, TestCamera::kClassId), nullptr);
    EXPECT_EQ(FindComponentOfScriptClass(*active, Behaviour::kClassId, nullptr), activeBehaviour);
    EXPECT_EQ(FindComponentOfScriptClass(*active, 114, nullptr), nullptr);

    EXPECT_EQ(DescribeObjectForMessage(GetTransformOf(root)), "Root (MovraEngine.Transform)");
    EXPECT_EQ(DescribeObjectForMessage(nullptr), "null");
}

TEST_F(GameObjectLookupTest, MessageToAllActiveGameObjectsReachesEachActiveOneOnce)
{
    GameObject* first = NewGameObject("First");
    GameObject* second = NewGameObject("Second");
    GameObject* inactive = NewGameObject("Inactive");
    Add<TestRecorder>(*first);
    TestRecorder* secondRecorder = Add<TestRecorder>(*second);
    TestRecorder* inactiveRecorder = Add<TestRecorder>(*inactive);
    inactive->Deactivate(0);
    MessageData none;
    SendMessageToAllActiveGameObjects(kTransformChildrenChanged, none);
    int second_count = 0;
    for (const RecordedMessage& m : MessageLog())
    {
        EXPECT_NE(m.receiver, inactiveRecorder->GetInstanceID());
        // The comparison adds 1 or 0, so a second delivery to the same receiver would show as 2.
        second_count += m.receiver == secondRecorder->GetInstanceID();
    }
    EXPECT_EQ(second_count, 1);
}

TEST_F(GameObjectLookupTest, UserAuthorizationGrantsBothModesAndRepliesAddRequestedBits)
{
    EXPECT_TRUE(HasUserAuthorization(1));
    EXPECT_TRUE(HasUserAuthorization(2));
    EXPECT_TRUE(HasUserAuthorization(3));
    EXPECT_FALSE(HasUserAuthorization(4));
    EXPECT_EQ(UserAuthorizationDialog::Refresh(), nullptr);

    static int s_Completed;
    s_Completed = 0;
    UserAuthorizationState& state = GetUserAuthorizationDialog();
    state.requested = 4;
    state.pendingOperation = &s_Completed;
    // Captures nothing and gets the pending operation as its argument, here the counter's address,
    // so each completion adds one.
    state.completeAndRelease = [](void* operation) { ++*static_cast<int*>(operation); };
    // The reply adds the requested bit 4 to the bits already granted, clears the request, and
    // completes the operation once before its pointer becomes null.
    UserAuthorizationDialog::Reply(true, false);
    EXPECT_TRUE(HasUserAuthorization(4));
    EXPECT_EQ(GetUserAuthorizationRequestMode(), 0u);
    EXPECT_EQ(s_Completed, 1);
    EXPECT_EQ(state.pendingOperation, nullptr);
    // Drops bit 4 again, since this state outlives the test and the checks at the top expect it to
    // be absent.
    state.granted = 3;
}
