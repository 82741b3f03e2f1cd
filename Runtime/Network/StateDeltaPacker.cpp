/*
 * Each Serialize method handles both directions, so one sequence of calls describes a message for
 * sender and receiver alike. In delta mode a value is compared with the bytes at the read position
 * of the previous state, sent as a flag plus payload if it differs, and appended to the new state.
 * Both sides must make the same calls in the same order, or flags and base offsets stop matching.
 * A failed read clears m_NoErrors for good, and later calls still run, so the caller checks it at
 * the end.
 */
#include "Runtime/Network/StateDeltaPacker.h"

#include <cmath>
#include <cstring>

namespace
{
// The delta base keeps identifiers as their three words.
void PackViewIDWords(const NetworkViewID& id, uint8_t* out)
{
    // Host byte order is enough here, because each peer builds its base from the values it wrote
    // or read itself.
    std::memcpy(out, &id.m_LevelPrefix, 4);
    std::memcpy(out + 4, &id.m_ID, 4);
    std::memcpy(out + 8, &id.m_Type, 4);
}

NetworkViewID UnpackViewIDWords(const uint8_t* in)
{
    NetworkViewID id;
    std::memcpy(&id.m_LevelPrefix, in, 4);
    std::memcpy(&id.m_ID, in + 4, 4);
    std::memcpy(&id.m_Type, in + 8, 4);
    return id;
}
}

// The packer keeps pointers to the stream and both states, so they must outlive it. Results are
// appended to newState without clearing it, and it must not be the vector behind prevState, since
// growing it could move those bytes. A null prevState counts as size 0, so every previous value
// reads as zero.
StateDeltaPacker::StateDeltaPacker(netkit::BitStream& stream, const uint8_t* prevState, int32_t prevSize,
                                   std::vector<uint8_t>* newState, bool reading)
    : m_Stream(stream), m_PrevState(prevState), m_PrevSize(prevState ? prevSize : 0), m_NewState(newState),
      m_IsReading(reading)
{
}

// With no new state, Delta() is false: values travel whole without flags, and no base is read or
// collected.
StateDeltaPacker::StateDeltaPacker(netkit::BitStream& stream, bool reading) : m_Stream(stream), m_IsReading(reading)
{
}

void StateDeltaPacker::TakePrevious(void* out, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (size_t i = 0; i < size; ++i)
    {
        // With 6 previous bytes, an int at position 4 takes two real bytes and two zeros. The
        // position still moves on to 8, which keeps later values aligned.
        int64_t at = static_cast<int64_t>(m_ReadPos) + static_cast<int64_t>(i);
        bytes[i] = at < m_PrevSize ? m_PrevState[at] : 0;
    }
    m_ReadPos += static_cast<int32_t>(size);
}

void StateDeltaPacker::PutNew(const void* data, size_t size)
{
    if (m_NewState)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_NewState->insert(m_NewState->end(), bytes, bytes + size);
    }
}

bool StateDeltaPacker::ReadChangedBit()
{
    bool changed = false;
    if (!m_Stream.ReadBit(changed))
    {
        // Reporting "unchanged" makes the caller fall back to the previous value, so the new state
        // keeps its layout even after an error.
        m_NoErrors = false;
        return false;
    }
    return changed;
}

void StateDeltaPacker::SerializeBool(uint8_t& value)
{
    uint8_t previous = 0;
    // The value is itself one bit, so a changed flag would save nothing: the bit is always sent,
    // and the previous value only decides whether it counts as a change.
    if (Delta())
        TakePrevious(&previous, 1);
    if (m_IsReading)
    {
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit ? 1 : 0;
        else
        {
            m_NoErrors = false;
            value = previous;
        }
    }
    else
    {
        m_Stream.WriteBit(value != 0);
        if (!Delta() || (value != 0) != (previous != 0))
            m_Changed = true;
    }
    // The base keeps what the receiver holds: the bit as 0 or 1.
    const uint8_t held = value != 0 ? 1 : 0;
    PutNew(&held, 1);
}

void StateDeltaPacker::SerializeByte(uint8_t& value)
{
    // Without a base there is nothing to compare with, so writing any value counts as a change.
    if (!Delta())
    {
        if (m_IsReading)
        {
            if (!m_Stream.ReadUInt8(value))
                m_NoErrors = false;
        }
        else
        {
            m_Stream.WriteUInt8(value);
            m_Changed = true;
        }
        return;
    }
    uint8_t previous = 0;
    TakePrevious(&previous, 1);
    if (m_IsReading)
    {
        if (ReadChangedBit())
        {
            if (!m_Stream.ReadUInt8(value))
            {
                m_NoErrors = false;
                value = previous;
            }
        }
        else
            value = previous;
    }
    else if (value == previous)
        m_Stream.WriteBit(false);
    else
    {
        m_Stream.WriteBit(true);
        m_Stream.WriteUInt8(value);
        m_Changed = true;
    }
    // Each delta call appends as many bytes as it took from the previous state, which lets the new
    // state serve as the next base.
    PutNew(&value, 1);
}

void StateDeltaPacker::SerializeInt(int32_t& value)
{
    if (!Delta())
    {
        if (m_IsReading)
        {
            if (!m_Stream.ReadInt32(value))
                m_NoErrors = false;
        }
        else
        {
            m_Stream.WriteInt32(value);
            m_Changed = true;
        }
        return;
    }
    // Against an empty base the previous value is 0, so an int of 0 goes out as a clear bit even
    // in the first state.
    int32_t previous = 0;
    TakePrevious(&previous, 4);
    if (m_IsReading)
    {
        if (ReadChangedBit())
        {
            if (!m_Stream.ReadInt32(value))
            {
                m_NoErrors = false;
                value = previous;
            }
        }
        else
            value = previous;
    }
    else if (value == previous)
        m_Stream.WriteBit(false);
    else
    {
        m_Stream.WriteBit(true);
        m_Stream.WriteInt32(value);
        m_Changed = true;
    }
    PutNew(&value, 4);
}

void StateDeltaPacker::SerializeFloat(float& value, float epsilon)
{
    if (!Delta())
    {
        if (m_IsReading)
        {
            if (!m_Stream.ReadFloat(value))
                m_NoErrors = false;
        }
        else
        {
            m_Stream.WriteFloat(value);
            m_Changed = true;
        }
        return;
    }
    float previous = 0;
    TakePrevious(&previous, 4);
    if (m_IsReading)
    {
        if (ReadChangedBit())
        {
            if (!m_Stream.ReadFloat(value))
            {
                m_NoErrors = false;
                value = previous;
            }
        }
        else
            value = previous;
        PutNew(&value, 4);
        return;
    }
    // NaN compares false and so always goes out.
    if (std::fabs(value - previous) < epsilon)
    {
        m_Stream.WriteBit(false);
        // The base keeps what the receiver holds, not the unsent value. With epsilon 0.01 and base
        // 1.0, 1.006 is held back, then 1.012 differs by 0.012 and goes out. Storing 1.006 would
        // make that step 0.006, and slow drift would never be sent.
        PutNew(&previous, 4);
        return;
    }
    m_Stream.WriteBit(true);
    m_Stream.WriteFloat(value);
    m_Changed = true;
    PutNew(&value, 4);
}

void StateDeltaPacker::SerializeVector3(Vector3f& value, float epsilon)
{
    // Every component has its own flag in delta mode, so an unchanged vector costs three bits and
    // a move along x sends only that float.
    SerializeFloat(value.x, epsilon);
    SerializeFloat(value.y, epsilon);
    SerializeFloat(value.z, epsilon);
}

void StateDeltaPacker::SerializeQuaternion(Quaternionf& value, float epsilon)
{
    SerializeFloat(value.x, epsilon);
    SerializeFloat(value.y, epsilon);
    SerializeFloat(value.z, epsilon);
    SerializeFloat(value.w, epsilon);
}

void StateDeltaPacker::SerializeViewID(NetworkViewID& value)
{
    uint8_t words[12];
    if (!Delta())
    {
        if (m_IsReading)
        {
            if (!value.Read(m_Stream))
                m_NoErrors = false;
        }
        else
        {
            value.Write(m_Stream);
            m_Changed = true;
        }
        return;
    }
    TakePrevious(words, 12);
    NetworkViewID previous = UnpackViewIDWords(words);
    if (m_IsReading)
    {
        if (ReadChangedBit())
        {
            if (!value.Read(m_Stream))
            {
                m_NoErrors = false;
                value = previous;
            }
        }
        else
            value = previous;
    }
    else if (value == previous)
        m_Stream.WriteBit(false);
    else
    {
        m_Stream.WriteBit(true);
        value.Write(m_Stream);
        m_Changed = true;
    }
    // The base holds the fixed 12-byte form, not the variable-length stream encoding, so offsets
    // do not depend on the size of the id.
    PackViewIDWords(value, words);
    PutNew(words, 12);
}

void StateDeltaPacker::SerializeBytes(uint8_t* data, size_t length)
{
    // Raw bytes bypass the delta base: they carry no flag, neither advance the read position nor
    // enter the new state, and count as a change whenever written.
    if (m_IsReading)
    {
        if (!m_Stream.ReadBytes(data, length))
            m_NoErrors = false;
    }
    else
    {
        m_Stream.WriteBytes(data, length);
        m_Changed = true;
    }
}
