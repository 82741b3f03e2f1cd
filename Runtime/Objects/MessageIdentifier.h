/*
 * Declares the message system: identifiers that link themselves into a global list, the argument
 * passed along, and the registry that maps a class and a message id to a handler.
 * CreateMessageRegistry assigns ids, handlers are then registered per class, and
 * BuildMessageDispatchTables prepares the lookups used when sending. In a new registry HasBit
 * answers false until that build, because both counts start at 0.
 */
#pragma once
// Named messages sent to game objects: the statically defined identifiers, the
// per-class handler registration, and the class-by-message bit matrix that makes
// dispatch one bit test per component.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

// Parameter types besides class identifiers.
enum MessageParameterType
{
    kMessageParameterNone = 0,
    // These values share a field with class ids, so no class id may reach this range.
    kMessageParameterInt = 100000,
    kMessageParameterBool = 100001,
    kMessageParameterFloat = 100002,
    kMessageParameterControllerColliderHit = 100003,
    kMessageParameterCollision = 100004,
    kMessageParameterNative1 = 100005,
    kMessageParameterNative2 = 100006,
    kMessageParameterCollision2D = 100007,
};

// Bit flags that combine: 5 means 1 and 4.
enum MessageOptions
{
    // Lets a class without a handler receive the message through its fallback.
    kMessageSendToScripts = 1,
    // Keeps the identifier out of the registry, so it cannot be sent through the bit test.
    kMessageDontRegister = 2,
    kMessageNotForDisabledScripts = 4,
};

// The argument of a message; all zero means none.
struct MessageData
{
    int32_t type = 0;
    // The union does not record which member was set; type tells the reader.
    union
    {
        int32_t intValue;
        bool boolValue;
        float floatValue;
        void* pointer;
        uint64_t raw;
    } data{};
    uint64_t second = 0;

    static MessageData None() { return MessageData(); }
    static MessageData Int(int32_t value)
    {
        MessageData d;
        d.type = kMessageParameterInt;
        d.data.intValue = value;
        return d;
    }
    static MessageData Bool(bool value)
    {
        MessageData d;
        d.type = kMessageParameterBool;
        d.data.boolValue = value;
        return d;
    }
    static MessageData Float(float value)
    {
        MessageData d;
        d.type = kMessageParameterFloat;
        d.data.floatValue = value;
        return d;
    }
    // Holds a borrowed pointer. It is stored from an Object*, so read it back as Object* before
    // casting further down. classId is not checked against the object.
    static MessageData ObjectOf(Object* object, int classId)
    {
        MessageData d;
        d.type = classId;
        d.data.pointer = object;
        return d;
    }
};

// One definition of a message. Several may share a name, and then they share an id.
class MessageIdentifier
{
public:
    MessageIdentifier(const char* name, int parameterType, int options, const char* parameterClassName = nullptr);

    const char* messageName;
    const char* parameterClassName;
    // -1 until CreateMessageRegistry runs. Adding or removing a name can shift the ids of others,
    // so keep the name, not the id, in anything stored.
    int messageID;
    // 0, a class id or a MessageParameterType value.
    int parameterType;
    int options;
    MessageIdentifier* next; // process-wide list of every identifier

    static MessageIdentifier* GetFirst();
};

typedef void (*MessageHandler)(void* receiver, int messageId, MessageData& data);
typedef bool (*CanHandleMessageCallback)(void* receiver, int messageId, MessageData& data);

// Handlers of one class, indexed by message id. The arrays can be shorter than the message count,
// so check the size before indexing; a null slot means no direct handler.
struct MessageHandlerEntry
{
    std::vector<MessageHandler> handlers;
    std::vector<int> argumentKinds;
    MessageHandler fallback = nullptr;
    // May be null even when fallback is set; EntryWillHandleMessage then answers no.
    CanHandleMessageCallback canHandle = nullptr;
};

// Owns copies of the strings, unlike MessageIdentifier, which holds plain pointers.
struct MessageRecord
{
    std::string name;
    std::string parameterClassName;
    int messageID;
    int parameterType;
    int options;
};

class MessageRegistry
{
public:
    bool HasBit(int classId, int messageId) const
    {
        // Makes an id of -1, or one beyond the built tables, answer false instead of reading
        // outside m_Bits.
        if (classId < 0 || classId >= m_ClassCount || messageId < 0 || messageId >= m_MessageCount)
            return false;
        const size_t bit = static_cast<size_t>(classId) + static_cast<size_t>(messageId) * m_ClassCount;
        return (m_Bits[bit / 64] >> (bit % 64)) & 1;
    }
    // The pointer refers into m_Table, so it does not outlive the next build or the registry.
    const MessageHandlerEntry* GetEntry(int classId) const
    {
        return classId >= 0 && classId < static_cast<int>(m_Table.size()) ? &m_Table[static_cast<size_t>(classId)] : nullptr;
    }
    int GetMessageCount() const { return static_cast<int>(m_Records.size()); }
    int GetClassCount() const { return m_ClassCount; }
    const MessageRecord* GetRecord(int id) const
    {
        return id >= 0 && id < static_cast<int>(m_Records.size()) ? &m_Records[static_cast<size_t>(id)] : nullptr;
    }
    int FindMessageId(const char* name) const;

    std::vector<uint64_t> m_Bits;
    int m_ClassCount = 0;
    // Copied from the size of m_Records at build time as the bound for m_Bits, while
    // GetMessageCount reads the records directly.
    int m_MessageCount = 0;
    std::vector<MessageHandlerEntry> m_Table;
    std::vector<MessageRecord> m_Records;
    std::map<std::string, int> m_NameToId;
};

// Must come before RegisterMessageHandler, which refuses a message without an id.
void CreateMessageRegistry();
void BuildMessageDispatchTables();
void DestroyMessageRegistry();
MessageRegistry* GetMessageRegistry();
void RegisterMessageHandler(int classId, const MessageIdentifier& message, MessageHandler handler, int argumentKind);
void RegisterFallbackHandler(int classId, MessageHandler fallback, CanHandleMessageCallback canHandle);
const char* GetMessageName(int id);
int GetMessageParameterType(int id);
const MessageRecord* GetMessageRecord(int id);

// One object: the bit test of its class and the call.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data);
// Calls the handler of the class entry for the message on the receiver (no bit test).
void DispatchMessage(void* receiver, int classId, int messageId, MessageData& data);
// Whether the class entry answers yes for the message (handler, or fallback that can handle it).
bool EntryWillHandleMessage(void* receiver, int classId, int messageId);

// The built-in messages.
extern MessageIdentifier kOnTriggerEnter, kOnTriggerExit, kOnTriggerStay;
// These have run-time constructors, so the initializer of a global in another source file must not
// rely on them being ready.
extern MessageIdentifier kOnCollisionEnter, kOnCollisionExit, kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D, kOnCollisionExit2D, kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D, kOnTriggerExit2D, kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak, kTransformChanged, kBeforeTransformParentChanged, kTransformParentChanged;
extern MessageIdentifier kTransformChildrenChanged, kOnParticleCollision;
extern MessageIdentifier kDidModifyMeshValidity, kDidDeleteMesh, kDidModifyBounds, kDidModifyMesh;
extern MessageIdentifier kLayerChanged, kDestroyedComponent, kDidAddComponent;
extern MessageIdentifier kBecameVisible, kBecameInvisible, kOnWillRenderObject, kPreCull, kPostRender, kPreRender;
extern MessageIdentifier kControllerColliderHit, kAnimatorMove, kAnimatorMoveBuiltin, kAnimatorIK;
extern MessageIdentifier kForceRecreateCollider, kRecreateRigidBodyDependencies2D;
extern MessageIdentifier kServerInitialized, kPlayerConnected, kConnectedToServer, kPlayerDisconnected;
extern MessageIdentifier kDisconnectedFromServer, kFailedToConnect, kFailedToConnectToMasterServer;
extern MessageIdentifier kDisconnectedFromMasterServer, kMasterServerEvent, kLevelWasLoaded;
extern MessageIdentifier kApplicationPause, kApplicationFocus, kApplicationQuit, kTerrainChanged;
extern MessageIdentifier kSetLightmapIndex, kShiftLightmapIndex, kDidModifyAnimatorController, kDidModifyMotion;
extern MessageIdentifier kDidVelocityChange, kDidModifyAvatar, kRectTransformRemoved, kRectTransformDimensionsChange;
extern MessageIdentifier kCanvasGroupChanged, kCanvasHierarchyChanged;
