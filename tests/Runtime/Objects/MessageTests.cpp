/*
 * Checks how messages get their numbers and how a sent message reaches the handlers registered for
 * a component's class. A dispatch test registers its handlers, builds the dispatch tables and only
 * then sends, because registrations take effect with the build. Handlers append a line of text to
 * the shared g_Received, and comparing the whole list checks the receivers, their order and the
 * absence of further calls. Each test starts with an empty list, and its tear-down builds the
 * tables again so that its handlers do not reach the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"

using namespace ObjectTestSupport;

namespace
{
// Two definitions of one test message that disagree; the first one found is kept.
MessageIdentifier kTestConflictA("ZTestConflict", kMessageParameterInt, 1);
// Differs from the first definition in both parameter type and options, so each kind of conflict
// is reported once.
MessageIdentifier kTestConflictB("ZTestConflict", kMessageParameterFloat, 0);
MessageIdentifier kTestUnregistered("ZTestUnregistered", 0, kMessageDontRegister);

std::vector<std::string> g_Received;
// A handler is given only the receiving component, so the removing handler reaches the game object
// through this pointer. It must be set before the message is sent.
GameObject* g_Owner = nullptr;

// The receiver must point to an Object, since the cast from void is unchecked. An entry reads like
// behaviour:Camera:OnTransformChanged:7, with -1 in last place when the data is not an int.
void Record(const char* who, void* receiver, int messageId, MessageData& data)
{
    Object* object = static_cast<Object*>(receiver);
    g_Received.push_back(std::string(who) + ":" + object->GetClassName() + ":" + GetMessageName(messageId) + ":" +
                         std::to_string(data.type == kMessageParameterInt ? data.data.intValue : -1));
}
void BehaviourHandler(void* receiver, int id, MessageData& data)
{
    Record("behaviour", receiver, id, data);
}
void CameraHandler(void* receiver, int id, MessageData& data)
{
    Record("camera", receiver, id, data);
}
void FirstHandler(void* receiver, int id, MessageData& data)
{
    Record("first", receiver, id, data);
}
void SecondHandler(void* receiver, int id, MessageData& data)
{
    Record("second", receiver, id, data);
}
void RemovingHandler(void* receiver, int id, MessageData& data)
{
    Record("remover", receiver, id, data);
    // Removes the last component while the message is still being sent. With two components that
    // is index 1, the one whose turn has not come yet.
    g_Owner->RemoveComponentAtIndex(g_Owner->GetComponentCount() - 1);
}
void ScriptFallback(void* receiver, int id, MessageData& data)
{
    Record("script", receiver, id, data);
}
// Decides what WillHandleMessage answers for scripts. It does not hold back delivery:
// OnTriggerExit still reaches the fallback although this returns false for it.
bool ScriptCanHandle(void*, int id, MessageData&)
{
    return std::string(GetMessageName(id)) == "OnTriggerEnter";
}

class MessageTest : public ObjectTest
{
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        g_Received.clear();
    }
    void TearDown() override
    {
        // Back to tables without the handlers of this test.
        BuildMessageDispatchTables();
        ObjectTest::TearDown();
    }
    // The order of the class numbers becomes the order of the components and so of the calls.
    // Adding them as pairs sends no OnDidAddComponent.
    GameObject* MakeWith(std::initializer_list<int> classes)
    {
        GameObject* go = Make<GameObject>(1);
        for (int classId : classes)
            go->AddComponentPair(Make<Component>(classId));
        return go;
    }
};
}

TEST_F(MessageTest, IdentifiersArePositionsInNameOrder)
{
    // The order is that of the message names, not of the constants; kLayerChanged, for one, is
    // named OnLayersChanged. Adding a message shifts the number of each one sorted behind it, and
    // the test messages begin with Z so that they come last.
    EXPECT_EQ(kForceRecreateCollider.messageID, 0);
    EXPECT_EQ(kAnimatorIK.messageID, 1);
    EXPECT_EQ(kDidAddComponent.messageID, 20);
    EXPECT_EQ(kLayerChanged.messageID, 34);
    EXPECT_EQ(kOnTriggerEnter.messageID, 50);
    EXPECT_EQ(kOnWillRenderObject.messageID, 56);
    EXPECT_EQ(kShiftLightmapIndex.messageID, 59);
    // A message that is not registered has -1 instead of a position.
    EXPECT_EQ(kDestroyedComponent.messageID, -1);
    EXPECT_EQ(kTestUnregistered.messageID, -1);
    EXPECT_STREQ(GetMessageName(59), "ShiftLightmapIndex");
    EXPECT_EQ(GetMessageParameterType(kOnTriggerEnter.messageID), 56);
    EXPECT_EQ(GetMessageRecord(kServerInitialized.messageID)->parameterClassName, "NetworkPlayer");
    EXPECT_EQ(GetMessageRegistry()->FindMessageId("OnDestroyedComponent"), -1);
}

TEST_F(MessageTest, ConflictingDefinitionsAreReported)
{
    // The registry was first built at process start, before this test's console capture, so it is
    // built again to log the conflicts where they can be read.
    CreateMessageRegistry();
    const std::string out = Output();
    EXPECT_EQ(CountOccurrences(out, "There are conflicting definitions of the message: ZTestConflict. The parameter of one "
                                    "message has to be the same across all definitions of that message."),
              1);
    EXPECT_EQ(CountOccurrences(out, "There are conflicting options of the message: ZTestConflict"), 1);
    // Both definitions share one number despite the conflict, so sending through either means the
    // same message.
    EXPECT_EQ(kTestConflictA.messageID, kTestConflictB.messageID);
    EXPECT_EQ(kShiftLightmapIndex.messageID, 59);
}

TEST_F(MessageTest, InheritedHandlersUnlessTheClassHasItsOwn)
{
    RegisterMessageHandler(8, kTransformChanged, BehaviourHandler, kMessageParameterInt);
    BuildMessageDispatchTables();
    // The mesh filter (33) does not derive from 8 and stays silent; camera and audio listener
    // inherit the handler.
    GameObject* go = MakeWith({33, 20, 81});
    MessageData data = MessageData::Int(7);
    go->SendMessage(kTransformChanged, data);
    EXPECT_EQ(g_Received, std::vector<std::string>({"behaviour:Camera:OnTransformChanged:7",
                                                    "behaviour:AudioListener:OnTransformChanged:7"}));
    EXPECT_TRUE(go->WillHandleMessage(kTransformChanged));
    EXPECT_FALSE(go->WillHandleMessage(kLayerChanged));

    g_Received.clear();
    // A build uses up the registrations made before it, so the inherited handler has to be
    // registered again next to the camera's own.
    RegisterMessageHandler(8, kTransformChanged, BehaviourHandler, kMessageParameterInt);
    // Declaring parameter type 0 is accepted even for a message that carries an int, and the
    // handler still receives the 7.
    RegisterMessageHandler(20, kTransformChanged, CameraHandler, 0);
    BuildMessageDispatchTables();
    go->SendMessage(kTransformChanged, data);
    EXPECT_EQ(g_Received, std::vector<std::string>({"camera:Camera:OnTransformChanged:7",
                                                    "behaviour:AudioListener:OnTransformChanged:7"}));
}

TEST_F(MessageTest, LaterRegistrationReplacesAndWrongParameterTypeIsRefused)
{
    RegisterMessageHandler(33, kLayerChanged, FirstHandler, 0);
    RegisterMessageHandler(33, kLayerChanged, SecondHandler, 0);
    // Refused because the message has no parameter, so the camera below gets no handler and is not
    // called.
    RegisterMessageHandler(20, kLayerChanged, FirstHandler, kMessageParameterFloat);
    BuildMessageDispatchTables();
    EXPECT_NE(Output().find("The message: OnLayersChanged in the class with classID: 20 uses a parameter type that is "
                            "different from the message's parameter type: 100002 != 0."),
              std::string::npos);
    GameObject* go = MakeWith({33, 20});
    // A successful change of layer sends the message itself.
    go->SetLayer(3);
    EXPECT_EQ(g_Received, std::vector<std::string>({"second:MeshFilter:OnLayersChanged:-1"}));
}

TEST_F(MessageTest, AHandlerThatRemovesALaterComponentStopsItsCall)
{
    RegisterMessageHandler(33, kLayerChanged, RemovingHandler, 0);
    RegisterMessageHandler(23, kLayerChanged, SecondHandler, 0);
    BuildMessageDispatchTables();
    g_Owner = MakeWith({33, 23});
    g_Owner->SetLayer(2);
    // Only the first component was called: the sending loop has to notice that the list became
    // shorter.
    EXPECT_EQ(g_Received, std::vector<std::string>({"remover:MeshFilter:OnLayersChanged:-1"}));
    EXPECT_EQ(g_Owner->GetComponentCount(), 1);
}

TEST_F(MessageTest, ScriptFallbackReceivesOnlyMessagesForScripts)
{
    RegisterFallbackHandler(114, ScriptFallback, ScriptCanHandle);
    BuildMessageDispatchTables();
    GameObject* go = MakeWith({114});
    MessageData none;
    go->SendMessage(kOnTriggerEnter, none);
    go->SendMessage(kLayerChanged, none);
    // Delivered, although WillHandleMessage answers false for it below. The layer message is no
    // script message and is dropped before the fallback.
    go->SendMessage(kApplicationQuit, none);
    EXPECT_EQ(g_Received, std::vector<std::string>({"script:MovraBehaviour:OnTriggerEnter:-1",
                                                    "script:MovraBehaviour:OnApplicationQuit:-1"}));
    EXPECT_TRUE(go->WillHandleMessage(kOnTriggerEnter));
    EXPECT_FALSE(go->WillHandleMessage(kApplicationQuit));
    EXPECT_FALSE(go->WillHandleMessage(kLayerChanged));

    g_Received.clear();
    SendMessageToObject(go->GetComponentAtIndex(0), kOnTriggerExit, none);
    SendMessageToObject(go->GetComponentAtIndex(0), kDidModifyMesh, none);
    // A null receiver is ignored and adds no entry.
    SendMessageToObject(nullptr, kOnTriggerExit, none);
    EXPECT_EQ(g_Received, std::vector<std::string>({"script:MovraBehaviour:OnTriggerExit:-1"}));
}

TEST_F(MessageTest, ComponentSendsThroughItsGameObject)
{
    RegisterMessageHandler(33, kDidAddComponent, FirstHandler, 2);
    BuildMessageDispatchTables();
    GameObject* go = MakeWith({33});
    Component* added = Make<Component>(23);
    // Unlike adding a pair, attaching announces the new component to the game object, so the mesh
    // filter already there hears of it.
    go->AttachComponent(added);
    EXPECT_EQ(g_Received, std::vector<std::string>({"first:MeshFilter:OnDidAddComponent:-1"}));
    Component* loose = Make<Component>(33);
    MessageData none;
    // Its class has a handler, but a component without a game object has nothing to send through,
    // so the count stays at 1.
    loose->SendMessage(kDidAddComponent, none);
    EXPECT_EQ(g_Received.size(), 1u);
}
