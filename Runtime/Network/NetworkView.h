// The component that makes a game object networked: its view identifier, the observed
// component whose state every peer shares, and how that state travels (whole at first, then
// as deltas against the last state sent).
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"
#include "platform/netkit/NetKitPeer.h"

class NetworkView : public Behaviour
{
public:
    static constexpr int kClassId = 148;
    static const char* GetClassStringStatic() { return "NetworkView"; }
    enum StateSynchronization
    {
        kOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2
    };

    NetworkView(MemoryLabel label, int mode);
    ~NetworkView() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
        transfer.Transfer(m_Observed, "m_Observed");
        transfer.Transfer(m_ViewID, "m_ViewID", 16);
    }

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    const netkit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group & 31; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode) { m_StateSynchronization = mode; }
    Component* GetObserved() const { return m_Observed; }
    void SetObserved(Component* observed) { m_Observed = observed; }

    void SendState(const netkit::SystemAddress& target, bool broadcast);
    void SendToAllButOwner() { SendState(m_OwnerAddress, true); }
    // Writes the state message; false (nothing worth sending) when no value changed.
    bool PackState(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* prevState,
                   int32_t prevSize, uint8_t messageID);
    // The stream stands after the view identifier. A message that reads short is dropped:
    // nothing of it is applied and the delta base stays.
    void UnpackState(netkit::BitStream& stream, double timestamp, int sender, uint8_t messageID);

    bool CheckScope(int index);
    void SetScope(int index, bool in);
    void SetInitialStateSent(int index, bool sent);
    bool GetInitialStateSent(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_InitialStateSent.size() &&
               m_InitialStateSent[static_cast<size_t>(index)];
    }
    void ClearInitialState();
    void SetupSceneViewID();
    bool HasReceivedInitialState() const { return m_HasReceivedInitialState != 0; }
    const std::vector<uint8_t>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<uint8_t>& GetLastReceivedState() const { return m_LastReceivedState; }

private:
    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    netkit::SystemAddress m_OwnerAddress;
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    uint8_t m_HasReceivedInitialState = 0;
};
