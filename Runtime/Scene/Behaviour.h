#pragma once
// Behaviour: the component that can be switched on and off and takes part in the
// per-frame phases, and the four update managers that call the listed behaviours in
// execution-order groups, tolerating changes to the lists from inside the calls.
#include <cstdint>
#include <map>

#include "Runtime/Objects/Component.h"

class Behaviour;

// One behaviour's link in one manager: in no list (both links null) or in exactly one.
struct BehaviourListNode
{
    BehaviourListNode* previous = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        previous->next = next;
        next->previous = previous;
        previous = next = nullptr;
    }
};

class Behaviour : public Component
{
public:
    static constexpr int kClassId = 8;
    static const char* GetClassStringStatic() { return "Behaviour"; }

    Behaviour(MemoryLabel label, int mode);
    ~Behaviour() override;

    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    // Slots after those of Component.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }
    void UpdateManagerState(bool active);

    // The nodes a subclass hands to the managers it joins.
    BehaviourListNode& GetUpdateNode() { return m_UpdateNode; }
    BehaviourListNode& GetFixedUpdateNode() { return m_FixedUpdateNode; }
    BehaviourListNode& GetLateUpdateNode() { return m_LateUpdateNode; }

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
};

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    virtual void Tick() = 0;

    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    void RemoveBehaviour(BehaviourListNode& node);
    // Listed behaviours, pending ones included.
    int GetListedCount() const;

protected:
    struct Lists
    {
        BehaviourListNode active;
        BehaviourListNode pending;
        Lists();
    };
    template <void (Behaviour::*Phase)()>
    void TickPhase();

    std::map<int, Lists*> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Tick() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Tick() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Tick() override;
};

class UpdateManager : public BaseBehaviourManager
{
public:
    void Tick() override;
};

BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

// The behaviour class's init and clean-up callbacks: create and destroy the four managers.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
// Adds the class registration of Behaviour (class ID 8).
void RegisterBehaviourClass();
