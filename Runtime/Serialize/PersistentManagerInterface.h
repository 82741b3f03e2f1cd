#pragma once
// What the object model asks of the persistent manager: loading objects by instance
// identifier, converting references to and from file form, and the global managers of
// a data file. The persistent manager installs itself here at start-up; until it does,
// loads answer none and file-form conversion is refused with an error.
#include <cstdint>
#include <utility>
#include <vector>

class Object;

class IPersistentManager
{
public:
    virtual ~IPersistentManager() {}
    virtual Object* ReadObject(int32_t instanceID) = 0;
    virtual Object* LoadObjectFromAnyThread(int32_t instanceID) = 0;
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    virtual void UnloadObject(int32_t instanceID, bool destroying) = 0;
    virtual bool InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID) = 0;
    virtual int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID) = 0;
    // Raises the remapper's next identifier to 10000 (the object model reserves its own range).
    virtual void ReserveLowInstanceIds() = 0;
    // (class identifier, instance identifier) of every producible global manager stored in the
    // file registered for the path; empty when there is no such file.
    virtual void CollectGlobalManagers(const char* path, std::vector<std::pair<int32_t, int32_t>>& out) = 0;
};

void SetPersistentManager(IPersistentManager* manager);
IPersistentManager* GetPersistentManagerPtr();

// Conversions used by reference transfers; without a persistent manager they report an
// error and answer 0 (no object).
int32_t LocalIdentifierToInstanceId(int32_t fileID, int32_t pathID);
void InstanceIdToLocalIdentifier(int32_t instanceID, int32_t& fileID, int32_t& pathID);
