#include "Runtime/ScriptingBindings/Physics/MemoryStream.h"

#include <cstring>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"

namespace PhysicsMemoryStreamUnit
{
// Cooked data is physics memory (label 27, "Physics").
MemoryLabel StreamLabel() { return 27; }

template <class T>
T ReadValue(MemoryStream& stream)
{
    T value{};
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}
} // namespace PhysicsMemoryStreamUnit

using namespace PhysicsMemoryStreamUnit;

MemoryStream::MemoryStream(void* block, uint32_t capacity) : m_Capacity(capacity)
{
    if (block != nullptr)
    {
        m_Block = static_cast<uint8_t*>(block);
        // A given block is there to be read in full.
        m_WrittenLength = capacity;
    }
    else if (capacity > 0)
    {
        m_Block = static_cast<uint8_t*>(MOVRA_MALLOC_ALIGNED(StreamLabel(), capacity, 16));
        m_OwnsBlock = true;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBlock && m_Block != nullptr)
        MOVRA_FREE(StreamLabel(), m_Block);
}

bool MemoryStream::ReadBuffer(void* destination, uint32_t length)
{
    // Bounded by what was written, not by the capacity: the spare bytes behind the data were
    // never set. In 64 bits, so that a huge length cannot wrap around to pass the check.
    const uint64_t remaining = static_cast<uint64_t>(m_WrittenLength) - m_ReadPosition;
    if (destination == nullptr || static_cast<uint64_t>(length) > remaining)
        return false;
    std::memcpy(destination, m_Block + m_ReadPosition, length);
    m_ReadPosition += length;
    return true;
}

uint8_t MemoryStream::ReadByte() { return ReadValue<uint8_t>(*this); }
uint16_t MemoryStream::ReadWord() { return ReadValue<uint16_t>(*this); }
uint32_t MemoryStream::ReadDword() { return ReadValue<uint32_t>(*this); }
float MemoryStream::ReadFloat() { return ReadValue<float>(*this); }
double MemoryStream::ReadDouble() { return ReadValue<double>(*this); }

void MemoryStream::StoreBuffer(const void* source, uint32_t length)
{
    if (source == nullptr && length > 0)
        return;
    // A store that reaches the capacity, an empty one included, grows the block first.
    if (static_cast<uint64_t>(m_WrittenLength) + length >= m_Capacity)
    {
        const uint64_t step = length < 4097 ? 4096u : 2ull * length;
        const uint64_t capacity = m_Capacity + step;
        if (capacity > UINT32_MAX)
            return;
        auto* block = static_cast<uint8_t*>(MOVRA_MALLOC_ALIGNED(StreamLabel(), static_cast<size_t>(capacity), 16));
        if (block == nullptr)
            return;
        if (m_WrittenLength > 0)
            std::memcpy(block, m_Block, m_WrittenLength);
        if (m_OwnsBlock && m_Block != nullptr)
            MOVRA_FREE(StreamLabel(), m_Block);
        m_Block = block;
        m_OwnsBlock = true;
        m_Capacity = static_cast<uint32_t>(capacity);
    }
    if (length > 0)
        std::memcpy(m_Block + m_WrittenLength, source, length);
    m_WrittenLength += length;
}

void MemoryStream::StoreByte(uint8_t value) { StoreBuffer(&value, sizeof(value)); }
void MemoryStream::StoreWord(uint16_t value) { StoreBuffer(&value, sizeof(value)); }
void MemoryStream::StoreDword(uint32_t value) { StoreBuffer(&value, sizeof(value)); }
void MemoryStream::StoreFloat(float value) { StoreBuffer(&value, sizeof(value)); }
void MemoryStream::StoreDouble(double value) { StoreBuffer(&value, sizeof(value)); }
