/*
 * Checks the index bookkeeping of user lists, then the copying of input events and the interning
 * of shader property names. A list keeps its entries in slots without gaps: removal moves the last
 * entry into the freed slot, so the index held by the moved node, or by the far end of a mutual
 * link, has to change with it. The notification test passes its results through two globals,
 * because the handler is a plain function; SetUp resets them before each user-list test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/InputEvent.h"
#include "Runtime/Serialize/UserList.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace SerializeTestSupport;

namespace
{
std::vector<int32_t> g_Notified;
UserListNode* g_RemoveOnNotify = nullptr;

void NotifyHandler(void* receiver, int, MessageData&)
{
    g_Notified.push_back(static_cast<Object*>(receiver)->GetInstanceID());
    // This runs inside NotifyAll, so clearing a node here changes the list while it is being
    // walked.
    if (g_RemoveOnNotify != nullptr)
        g_RemoveOnNotify->Clear();
}

class UserListTest : public PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        g_Notified.clear();
        g_RemoveOnNotify = nullptr;
    }
    void TearDown() override
    {
        BuildMessageDispatchTables();
        PersistentManagerTest::TearDown();
    }
};

TEST_F(UserListTest, RemovingMovesTheLastEntryAndFixesItsIndex)
{
    UserList list(nullptr);
    UserListNode a(nullptr), b(nullptr), c(nullptr);
    list.AddUser(a);
    list.AddUser(b);
    list.AddUser(c);
    a.Clear();
    EXPECT_EQ(list.GetCount(), 2);
    // The removed node held slot 0, so c moves there from slot 2 and b stays at 1.
    EXPECT_EQ(c.GetIndex(), 0);
    EXPECT_EQ(b.GetIndex(), 1);
    EXPECT_FALSE(a.IsInList());

    UserList single(nullptr);
    UserListNode only(nullptr);
    single.AddUser(only);
    only.Clear();
    EXPECT_EQ(single.GetCount(), 0);
    EXPECT_EQ(list.GetCount(), 2);

    // Adding a node linked elsewhere moves it.
    single.AddUser(b);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(b.GetList(), &single);
    EXPECT_EQ(c.GetIndex(), 0);
}

TEST_F(UserListTest, MutualLinksFollowMovesAndClears)
{
    UserList a(nullptr), b(nullptr), c(nullptr);
    UserListNode plain(nullptr);
    a.AddUser(plain);
    UserList::LinkMutually(a, b);
    UserList::LinkMutually(a, c);
    // List a now holds plain, the link to b and the link to c in slots 0 to 2. A back index is the
    // slot of the same link in the other list.
    EXPECT_EQ(a.GetBackIndex(1), 0);
    EXPECT_EQ(b.GetBackIndex(0), 1);
    b.Clear(); // a loses its link to b; the link to c moves into slot 1 and c follows it
    EXPECT_EQ(a.GetCount(), 2);
    EXPECT_EQ(c.GetBackIndex(0), 1);
    UserList::LinkMutually(a, b);
    c.Clear();
    EXPECT_EQ(a.GetCount(), 2);
    // After the relink a holds plain, c and b; clearing c moves b's link from slot 2 to 1, and the
    // back index follows.
    EXPECT_EQ(b.GetBackIndex(0), 1);
    a.Clear();
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_FALSE(plain.IsInList());
}

TEST_F(UserListTest, NotifyAllReachesEveryRemainingEntryOnce)
{
    RegisterMessageHandler(SerializeTestAsset::kClassId, kDidModifyMotion, NotifyHandler, 0);
    BuildMessageDispatchTables();
    SerializeTestAsset* owners[3];
    for (SerializeTestAsset*& owner : owners)
        owner = Make<SerializeTestAsset>(SerializeTestAsset::kClassId);
    UserList list(nullptr);
    UserListNode first(owners[0]), second(owners[1]), third(owners[2]);
    list.AddUser(first);
    list.AddUser(second);
    list.AddUser(third);
    g_RemoveOnNotify = &third; // the last one removes itself when notified
    list.NotifyAll(kDidModifyMotion);
    g_RemoveOnNotify = nullptr;
    // The walk goes from the last slot down, so removing the entry in slot 2 moves none that is
    // still to be notified. The handler clears the same node on the next two calls as well, when
    // it is already unlinked, and the count stays at 2.
    EXPECT_EQ(g_Notified, std::vector<int32_t>({owners[2]->GetInstanceID(), owners[1]->GetInstanceID(),
                                                owners[0]->GetInstanceID()}));
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(InputEventTest, CopiesOwnTheirCommandName)
{
    InputEvent empty;
    EXPECT_EQ(empty.type, 11);
    InputEvent copy(empty);
    EXPECT_EQ(copy.commandName, nullptr);
    InputEvent named;
    named.type = 0;
    named.commandName = new char[5];
    memcpy(named.commandName, "Copy", 5);
    InputEvent assigned;
    assigned = named;
    ASSERT_NE(assigned.commandName, nullptr);
    // Equal pointers would mean two events holding one buffer, so the copy needs its own.
    EXPECT_NE(assigned.commandName, named.commandName);
    EXPECT_STREQ(assigned.commandName, "Copy");
    assigned = empty;
    EXPECT_EQ(assigned.commandName, nullptr);
    EXPECT_EQ(assigned.type, 11);
}

TEST(ShaderPropertyTest, NamesInternToTheSameIdentifier)
{
    EXPECT_EQ(ShaderPropertyIDFromString(nullptr, 0), -1);
    const char16_t name[] = u"_MainTex";
    // The length counts UTF-16 units without the terminator, 8 for _MainTex.
    const int id = ShaderPropertyIDFromString(name, 8);
    EXPECT_NE(id, -1);
    EXPECT_EQ(ShaderPropertyIDFromString(name, 8), id);
    EXPECT_EQ(id, FastPropertyName("_MainTex").index);
}
}
