/*
 * Turns statically constructed message identifiers into numbered messages, and per-class handlers
 * into a lookup table and a bit matrix used for sending. Constructors link the identifiers into
 * one list; CreateMessageRegistry then gives them ids, class setup records handlers against those
 * ids, and BuildMessageDispatchTables merges in inherited handlers and fills the matrix. Sending
 * to an object tests the bit of its class first and calls through the table when it is set. The
 * steps must run in that order, because handlers are stored by message id and the matrix is sized
 * from the class and message counts.
 */
#include "Runtime/Objects/MessageIdentifier.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "base/Logging.h"

namespace
{
// Constant initialization sets this to null before the constructors of global identifiers run,
// whatever the order of the source files, so no identifier that linked itself early is lost to a
// later initializer.
constinit MessageIdentifier* g_FirstIdentifier = nullptr;
MessageRegistry* g_MessageRegistry = nullptr;
// Handlers recorded by the classes' init callbacks until the dispatch tables are built.
std::vector<MessageHandlerEntry>* g_Registration = nullptr;
// Cached by SizeRegistration; -1 means not looked up yet.
int g_HighestComponentClassId = -1;

// Class ids that serve as message parameter types; kComponentClassId is also the root of the
// search in SizeRegistration.
enum
{
    kComponentClassId = 2,
    kColliderClassId = 56,
    kCollider2DClassId = 53,
    kGameObjectClassId = 1,
    kMeshClassId = 43,
    kRigidbody2DClassId = 50,
};

// Makes room for classId in the recorded handlers, growing at once to the highest component class
// so that later component registrations need no resize. With a highest id of 200, registering
// class 5 gives 201 entries, and class 300 afterwards gives 301. A resize moves the entries, so
// take references to them after this call.
void SizeRegistration(int classId)
{
    if (g_Registration == nullptr)
        g_Registration = new std::vector<MessageHandlerEntry>();
    if (g_HighestComponentClassId < 0)
    {
        std::vector<int> derived;
        FindAllDerivedClasses(kComponentClassId, derived, false);
        // Takes the last id as the highest, which depends on FindAllDerivedClasses returning ids
        // in ascending order. An empty result is stored as 0, not -1, so the search is not
        // repeated.
        g_HighestComponentClassId = derived.empty() ? 0 : derived.back();
    }
    const size_t size = static_cast<size_t>(std::max(classId, g_HighestComponentClassId)) + 1;
    if (g_Registration->size() < size)
        g_Registration->resize(size);
}
}

// Pushes itself on the front of the list: next takes the old head before the body replaces it. The
// name pointers are kept as given and nothing here unlinks an identifier, so the strings and the
// object must outlive later walks of the list. The id stays -1, which the bit test rejects, until
// CreateMessageRegistry runs.
MessageIdentifier::MessageIdentifier(const char* name, int type, int opts, const char* className)
    : messageName(name), parameterClassName(className), messageID(-1), parameterType(type), options(opts),
      next(g_FirstIdentifier)
{
    g_FirstIdentifier = this;
}

MessageIdentifier* MessageIdentifier::GetFirst()
{
    return g_FirstIdentifier;
}

int MessageRegistry::FindMessageId(const char* name) const
{
    std::map<std::string, int>::const_iterator it = m_NameToId.find(name);
    return it == m_NameToId.end() ? -1 : it->second;
}

// Groups the identifiers by name, reports definitions that disagree, and numbers the names from 0.
// Running it on an existing registry clears the records and renumbers them but leaves the dispatch
// table and bits alone, so the tables must be built after it.
void CreateMessageRegistry()
{
    if (g_MessageRegistry == nullptr)
        g_MessageRegistry = new MessageRegistry();
    if (g_Registration == nullptr)
        g_Registration = new std::vector<MessageHandlerEntry>();
    // Drops the cached value so that the next registration searches the class list as it stands
    // then.
    g_HighestComponentClassId = -1;

    std::map<std::string, const MessageIdentifier*> byName;
    for (const MessageIdentifier* id = g_FirstIdentifier; id != nullptr; id = id->next)
    {
        if (id->options & kMessageDontRegister)
            continue;
        auto found = byName.find(id->messageName);
        if (found == byName.end())
        {
            // The first definition met supplies the record. New identifiers go to the front of the
            // list, so that is the one constructed last.
            byName[id->messageName] = id;
            continue;
        }
        const MessageIdentifier* first = found->second;
        // A missing class name counts as empty, so null and an empty name do not conflict, and no
        // std::string is built from null.
        const std::string firstClass = first->parameterClassName ? first->parameterClassName : "";
        const std::string otherClass = id->parameterClassName ? id->parameterClassName : "";
        const std::string conflict = std::string("There are conflicting definitions of the message: ") + id->messageName +
                                     ". The parameter of one message has to be the same across all definitions of that message.";
        // Conflicts are reported but not resolved: the first definition stays in use and the loop
        // goes on, so one run can report several.
        if (first->parameterType != id->parameterType)
            ErrorString(conflict);
        if (firstClass != otherClass)
            ErrorString(conflict);
        if (first->options != id->options)
            ErrorString(std::string("There are conflicting options of the message: ") + id->messageName);
    }

    MessageRegistry& registry = *g_MessageRegistry;
    registry.m_Records.clear();
    registry.m_NameToId.clear();
    registry.m_Records.reserve(byName.size());
    int next = 0;
    // The map iterates in sorted order of the names, so ids depend on the set of names and not on
    // the order in which globals were constructed. With the built-in messages alone,
    // ForceRecreateCollider gets 0, OnAnimatorIK 1 and OnAnimatorMove 2. The index in m_Records
    // equals the id, which GetRecord relies on.
    for (const auto& entry : byName)
    {
        const MessageIdentifier* id = entry.second;
        registry.m_NameToId[entry.first] = next;
        registry.m_Records.push_back(MessageRecord{id->messageName, id->parameterClassName ? id->parameterClassName : "",
                                                   next, id->parameterType, id->options});
        ++next;
    }
    // Walks the whole list again rather than byName, so that identifiers sharing a name all get
    // the same id.
    for (MessageIdentifier* id = g_FirstIdentifier; id != nullptr; id = id->next)
        id->messageID = (id->options & kMessageDontRegister) ? -1 : registry.FindMessageId(id->messageName);
}

// Records the handler of one class for one message; registering the same pair again replaces it.
// argumentKind is the parameter type the handler expects, and 0 skips the check made when the
// tables are built.
void RegisterMessageHandler(int classId, const MessageIdentifier& message, MessageHandler handler, int argumentKind)
{
    // A message id of -1 means that CreateMessageRegistry has not run or that the message is
    // marked kMessageDontRegister. Cast to size_t it would become a huge index below.
    if (classId < 0 || message.messageID < 0)
    {
        ErrorStringMsg("Message handler for '%s' registered before the message identifiers were assigned",
                       message.messageName);
        return;
    }
    SizeRegistration(classId);
    MessageHandlerEntry& entry = (*g_Registration)[static_cast<size_t>(classId)];
    const size_t size = static_cast<size_t>(message.messageID) + 1;
    // Both arrays grow together and keep the same length. They reach only to the highest message
    // id registered for the class: a first handler for message 7 gives 8 slots, 7 of them null.
    if (entry.handlers.size() < size)
    {
        entry.handlers.resize(size, nullptr);
        entry.argumentKinds.resize(size, 0);
    }
    entry.handlers[static_cast<size_t>(message.messageID)] = handler;
    entry.argumentKinds[static_cast<size_t>(message.messageID)] = argumentKind;
}

// Sets the handler for messages that have none of their own, and the callback that tells whether a
// given receiver handles one. Both are replaced together; a negative class id is ignored without
// an error.
void RegisterFallbackHandler(int classId, MessageHandler fallback, CanHandleMessageCallback canHandle)
{
    if (classId < 0)
        return;
    SizeRegistration(classId);
    MessageHandlerEntry& entry = (*g_Registration)[static_cast<size_t>(classId)];
    entry.fallback = fallback;
    entry.canHandle = canHandle;
}

// Ends registration: resolves inheritance, publishes the table and computes the bits. The recorded
// handlers are used up, so a second build needs them registered again.
void BuildMessageDispatchTables()
{
    // g_Registration exists whenever the registry does, since CreateMessageRegistry ensures both
    // and DestroyMessageRegistry deletes both.
    if (g_MessageRegistry == nullptr)
        CreateMessageRegistry();
    std::vector<int> registered;
    FindAllDerivedClasses(0, registered, false);
    // Sized by the last id in the list, again relying on ascending order. Ids in between that
    // belong to no class keep empty entries.
    const int n = registered.empty() ? 1 : registered.back() + 1;
    std::vector<MessageHandlerEntry>& entries = *g_Registration;
    entries.resize(static_cast<size_t>(n));

    // Inherited handlers: the nearest class in the base chain wins; Object's entry is never used.
    std::vector<MessageHandlerEntry> merged = entries;
    for (int classId : registered)
    {
        MessageHandlerEntry& target = merged[static_cast<size_t>(classId)];
        // Bases are read from entries, the handlers as registered, and not from merged, so the
        // order in which classes are visited does not matter. If A handles messages 3 and 5, B
        // derives from A and handles 3, and C derives from B, then C gets 3 from B and 5 from A.
        for (int base = GetBaseClassId(classId); base != 0; base = GetBaseClassId(base))
        {
            const MessageHandlerEntry& ancestor = entries[static_cast<size_t>(base)];
            if (target.handlers.size() < ancestor.handlers.size())
            {
                target.handlers.resize(ancestor.handlers.size(), nullptr);
                target.argumentKinds.resize(ancestor.handlers.size(), 0);
            }
            for (size_t k = 0; k < ancestor.handlers.size(); ++k)
            {
                if (target.handlers[k] == nullptr && ancestor.handlers[k] != nullptr)
                {
                    target.handlers[k] = ancestor.handlers[k];
                    target.argumentKinds[k] = ancestor.argumentKinds[k];
                }
            }
            // The fallback and its canHandle move as a pair, so a class does not ask one ancestor
            // and call another. A handler inherited from a distant base still beats a fallback of
            // the class itself, since dispatch looks at handlers first.
            if (target.fallback == nullptr && ancestor.fallback != nullptr)
            {
                target.fallback = ancestor.fallback;
                target.canHandle = ancestor.canHandle;
            }
        }
    }

    MessageRegistry& registry = *g_MessageRegistry;
    registry.m_Table = merged;
    registry.m_MessageCount = static_cast<int>(registry.m_Records.size());
    registry.m_ClassCount = static_cast<int>(merged.size());
    const size_t bitCount = static_cast<size_t>(registry.m_ClassCount) * static_cast<size_t>(registry.m_MessageCount);
    // Rounds up to whole 64-bit words: 3 classes and 30 messages need 90 bits, so 2 words.
    registry.m_Bits.assign((bitCount + 63) / 64, 0);
    for (int j = 0; j < registry.m_ClassCount; ++j)
    {
        const MessageHandlerEntry& entry = registry.m_Table[static_cast<size_t>(j)];
        for (int k = 0; k < registry.m_MessageCount; ++k)
        {
            const MessageRecord& record = registry.m_Records[static_cast<size_t>(k)];
            const bool ownHandler = static_cast<size_t>(k) < entry.handlers.size() && entry.handlers[static_cast<size_t>(k)];
            // A fallback turns the bit on for every script message, whether or not a particular
            // receiver implements it; that question is left to canHandle.
            bool handles = ownHandler || (entry.fallback != nullptr && (record.options & kMessageSendToScripts));
            if (ownHandler)
            {
                const int kind = entry.argumentKinds[static_cast<size_t>(k)];
                // A handler expecting another type would misread the argument, so the bit is
                // turned off, even for a class that also has a fallback.
                if (kind != 0 && kind != record.parameterType)
                {
                    ErrorString(FormatString("The message: %s in the class with classID: %d uses a parameter type that is "
                                             "different from the message's parameter type: %d != %d.",
                                             record.name.c_str(), j, kind, record.parameterType));
                    handles = false;
                }
            }
            if (handles)
            {
                // The bits of one message lie side by side, one per class, and HasBit must use the
                // same formula. With 300 classes, class 10 and message 2 give bit 610, which is
                // bit 34 of word 9.
                const size_t bit = static_cast<size_t>(j) + static_cast<size_t>(k) * registry.m_ClassCount;
                registry.m_Bits[bit / 64] |= uint64_t(1) << (bit % 64);
            }
        }
    }
    entries.clear();
}

// The identifiers stay linked and keep their last ids. Lookups and sending check for a null
// registry, so afterwards they return empty results or do nothing.
void DestroyMessageRegistry()
{
    delete g_MessageRegistry;
    g_MessageRegistry = nullptr;
    delete g_Registration;
    g_Registration = nullptr;
    g_HighestComponentClassId = -1;
}

MessageRegistry* GetMessageRegistry()
{
    return g_MessageRegistry;
}

// Gives an empty string, not null, for an unknown id. The pointer refers to the record's own
// string and dies when the registry is recreated or destroyed.
const char* GetMessageName(int id)
{
    const MessageRecord* record = GetMessageRecord(id);
    return record ? record->name.c_str() : "";
}

// A result of 0 can mean either no parameter or an unknown id.
int GetMessageParameterType(int id)
{
    const MessageRecord* record = GetMessageRecord(id);
    return record ? record->parameterType : 0;
}

const MessageRecord* GetMessageRecord(int id)
{
    return g_MessageRegistry ? g_MessageRegistry->GetRecord(id) : nullptr;
}

// The receiver passes through void*, so it must be what the handlers of classId expect. A fallback
// is called here for any message without a handler, including those not marked for scripts;
// callers that need that filter must use HasBit first, as SendMessageToObject does.
void DispatchMessage(void* receiver, int classId, int messageId, MessageData& data)
{
    const MessageHandlerEntry* entry = g_MessageRegistry ? g_MessageRegistry->GetEntry(classId) : nullptr;
    if (entry == nullptr)
        return;
    if (messageId >= 0 && static_cast<size_t>(messageId) < entry->handlers.size() && entry->handlers[static_cast<size_t>(messageId)])
        entry->handlers[static_cast<size_t>(messageId)](receiver, messageId, data);
    else if (entry->fallback)
        entry->fallback(receiver, messageId, data);
}

// Answers for one receiver rather than for its class. A handler counts at once, while a fallback
// needs the script option and a yes from canHandle; without canHandle the answer is no, even if
// the class bit is set.
bool EntryWillHandleMessage(void* receiver, int classId, int messageId)
{
    const MessageHandlerEntry* entry = g_MessageRegistry ? g_MessageRegistry->GetEntry(classId) : nullptr;
    if (entry == nullptr)
        return false;
    if (messageId >= 0 && static_cast<size_t>(messageId) < entry->handlers.size() && entry->handlers[static_cast<size_t>(messageId)])
        return true;
    const MessageRecord* record = GetMessageRecord(messageId);
    if (entry->fallback && entry->canHandle && record && (record->options & kMessageSendToScripts))
    {
        MessageData none;
        return entry->canHandle(receiver, messageId, none);
    }
    return false;
}

// The handler gets the caller's data by reference and can change it. An id of -1 fails the bit
// test, so unregistered messages are dropped here without an error.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data)
{
    if (object == nullptr || g_MessageRegistry == nullptr)
        return;
    const int classId = object->GetClassID();
    if (g_MessageRegistry->HasBit(classId, message.messageID))
        DispatchMessage(object, classId, message.messageID, data);
}

// The built-in messages.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kColliderClassId, 1);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kColliderClassId, 1);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kColliderClassId, 1);
// Types from 100000 up name built-in argument kinds, while a class id, as for the triggers, names
// the class of the object passed.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kMessageParameterCollision, 1);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kMessageParameterCollision, 1);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kMessageParameterCollision, 1);
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kMessageParameterCollision2D, 1);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kMessageParameterCollision2D, 1);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kMessageParameterCollision2D, 1);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kCollider2DClassId, 1);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kCollider2DClassId, 1);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kCollider2DClassId, 1);
MessageIdentifier kOnJointBreak("OnJointBreak", kMessageParameterFloat, 1);
// Options of 0 keep fallbacks out: a class needs its own or an inherited handler to get the
// message.
MessageIdentifier kTransformChanged("OnTransformChanged", kMessageParameterInt, 0);
MessageIdentifier kBeforeTransformParentChanged("OnBeforeTransformParentChanged", 0, 1);
MessageIdentifier kTransformParentChanged("OnTransformParentChanged", 0, 1);
MessageIdentifier kTransformChildrenChanged("OnTransformChildrenChanged", 0, 1);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kGameObjectClassId, 1);
MessageIdentifier kDidModifyMeshValidity("OnDidModifyMeshValidity", 0, 0);
// The registered name differs from the variable's name; lookups by name must use the string.
MessageIdentifier kDidDeleteMesh("OnDidModifyMeshDelete", kMeshClassId, 0);
MessageIdentifier kDidModifyBounds("OnDidModifyMeshBounds", 0, 0);
MessageIdentifier kDidModifyMesh("OnDidModifyMesh", 0, 0);
MessageIdentifier kLayerChanged("OnLayersChanged", 0, 0);
// 2 is kMessageDontRegister, so this identifier has no record and its id stays -1.
MessageIdentifier kDestroyedComponent("OnDestroyedComponent", 0, 2);
MessageIdentifier kDidAddComponent("OnDidAddComponent", kComponentClassId, 0);
MessageIdentifier kBecameVisible("OnBecameVisible", 0, 1);
MessageIdentifier kBecameInvisible("OnBecameInvisible", 0, 1);
// 5 is kMessageSendToScripts plus kMessageNotForDisabledScripts. Building the tables does not look
// at the second flag; it is carried in the record.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", 0, 5);
MessageIdentifier kPreCull("OnPreCull", 0, 5);
MessageIdentifier kPostRender("OnPostRender", 0, 5);
MessageIdentifier kPreRender("OnPreRender", 0, 5);
MessageIdentifier kControllerColliderHit("OnControllerColliderHit", kMessageParameterControllerColliderHit, 1);
MessageIdentifier kAnimatorMove("OnAnimatorMove", 0, 5);
MessageIdentifier kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageParameterNative2, 0);
MessageIdentifier kAnimatorIK("OnAnimatorIK", kMessageParameterInt, 5);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", 0, 0);
MessageIdentifier kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", kRigidbody2DClassId, 0);
// The value travels as an int; the class name is kept in the record and compared between
// definitions of the same name.
MessageIdentifier kServerInitialized("OnServerInitialized", kMessageParameterInt, 1, "NetworkPlayer");
MessageIdentifier kPlayerConnected("OnPlayerConnected", kMessageParameterInt, 1, "NetworkPlayer");
MessageIdentifier kConnectedToServer("OnConnectedToServer", 0, 1);
MessageIdentifier kPlayerDisconnected("OnPlayerDisconnected", kMessageParameterInt, 1, "NetworkPlayer");
MessageIdentifier kDisconnectedFromServer("OnDisconnectedFromServer", kMessageParameterInt, 1, "NetworkDisconnection");
MessageIdentifier kFailedToConnect("OnFailedToConnect", kMessageParameterInt, 1, "NetworkConnectionError");
MessageIdentifier kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageParameterInt, 1,
                                                 "NetworkConnectionError");
MessageIdentifier kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageParameterInt, 1,
                                                "NetworkDisconnection");
MessageIdentifier kMasterServerEvent("OnMasterServerEvent", kMessageParameterInt, 1, "MasterServerEvent");
MessageIdentifier kLevelWasLoaded("OnLevelWasLoaded", kMessageParameterInt, 1);
MessageIdentifier kApplicationPause("OnApplicationPause", kMessageParameterBool, 1);
MessageIdentifier kApplicationFocus("OnApplicationFocus", kMessageParameterBool, 1);
MessageIdentifier kApplicationQuit("OnApplicationQuit", 0, 1);
MessageIdentifier kTerrainChanged("OnTerrainChanged", kMessageParameterInt, 1, "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", kMessageParameterInt, 1);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", kMessageParameterInt, 1);
MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", 0, 0);
MessageIdentifier kDidModifyMotion("OnDidModifyMotion", 0, 0);
// 4 without kMessageSendToScripts leaves the fallback path off, as 0 does.
MessageIdentifier kDidVelocityChange("OnDidVelocityChange", kMessageParameterNative1, 4);
MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", 0, 0);
// Type 0 means no argument, so a handler registered for these with a nonzero kind loses its bit.
MessageIdentifier kRectTransformRemoved("OnRectTransformRemoved", 0, 1);
MessageIdentifier kRectTransformDimensionsChange("OnRectTransformDimensionsChange", 0, 1);
MessageIdentifier kCanvasGroupChanged("OnCanvasGroupChanged", 0, 1);
MessageIdentifier kCanvasHierarchyChanged("OnCanvasHierarchyChanged", 0, 1);
