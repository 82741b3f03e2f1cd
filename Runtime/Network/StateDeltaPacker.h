// Reads or writes state values on a bit stream, against a previous state when one is given:
// unchanged values then travel as one clear bit, and the state both peers hold afterwards is
// collected as the next delta base.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Quaternion.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "platform/netkit/NetKitBitStream.h"

class StateDeltaPacker
{
public:
    // With delta tracking: prevState (may be empty) is the base, newState receives the result.
    StateDeltaPacker(netkit::BitStream& stream, const uint8_t* prevState, int32_t prevSize,
                     std::vector<uint8_t>* newState, bool reading);
    // Without delta tracking.
    StateDeltaPacker(netkit::BitStream& stream, bool reading);

    void SerializeBool(uint8_t& value);
    void SerializeByte(uint8_t& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value, float epsilon);
    void SerializeVector3(Vector3f& value, float epsilon);
    void SerializeQuaternion(Quaternionf& value, float epsilon);
    void SerializeViewID(NetworkViewID& value);
    void SerializeBytes(uint8_t* data, size_t length);

    bool HasChanged() const { return m_Changed; }
    bool NoErrors() const { return m_NoErrors; }
    bool IsReading() const { return m_IsReading; }
    netkit::BitStream& GetStream() { return m_Stream; }

private:
    bool Delta() const { return m_NewState != nullptr; }
    // The previous state's bytes at the read position (zeros beyond its end); advances.
    void TakePrevious(void* out, size_t size);
    void PutNew(const void* data, size_t size);
    bool ReadChangedBit();

    netkit::BitStream& m_Stream;
    const uint8_t* m_PrevState = nullptr;
    int32_t m_PrevSize = 0;
    int32_t m_ReadPos = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    bool m_Changed = false;
    bool m_IsReading = false;
    bool m_NoErrors = true;
};
