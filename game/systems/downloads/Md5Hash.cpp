/*
 * Computes MD5 digests either in one call, from memory, a stream or a reader function, or block by
 * block through the transform methods. All routes feed one context in the same order: Initialize,
 * any number of HashCore calls, then HashFinal, whose result is kept for Hash(). m_State is 1
 * while a block-wise message is open and 0 otherwise. Because the context is shared, a ComputeHash
 * call in the middle of a block-wise message discards that message.
 */
#include "game/systems/downloads/Md5Hash.h"

#include <stdexcept>
#include <string>

namespace Game
{
// Resets the context alone; the last digest and m_State keep their values.
void Md5Hash::Initialize() { ::QNET::Codec::Md5Init(m_Context); }

void Md5Hash::HashCore(const uint8_t* data, size_t length) { ::QNET::Codec::Md5Update(m_Context, data, length); }

// Finishing does not prepare the context for another message, so each route calls Initialize
// before its next first byte.
std::vector<uint8_t> Md5Hash::HashFinal()
{
    std::vector<uint8_t> digest(::QNET::Codec::kMd5DigestSize);
    ::QNET::Codec::Md5Final(m_Context, digest.data());
    return digest;
}

std::vector<uint8_t> Md5Hash::ComputeHash(const ReadFunction& read)
{
    Initialize();
    std::vector<uint8_t> buffer(kBufferSize);
    for (;;)
    {
        const int32_t n = read(buffer.data(), kBufferSize);
        if (n <= 0)
            break;
        // Limits a reader that reports more than it was offered: a result of 5000 still hashes
        // 4096 bytes, the size of the buffer.
        HashCore(buffer.data(), static_cast<size_t>(n > kBufferSize ? kBufferSize : n));
    }
    // Reached only when the reader ends normally. If it throws, Hash() still returns the previous
    // digest.
    m_HashValue = HashFinal();
    m_State = 0;
    return m_HashValue;
}

std::vector<uint8_t> Md5Hash::ComputeHash(std::istream& stream)
{
    return ComputeHash([&stream](uint8_t* buffer, int32_t count) -> int32_t {
        stream.read(reinterpret_cast<char*>(buffer), count);
        // A short last read sets the end and fail flags, which is normal, so only bad() counts as
        // an error. A 5000-byte stream yields 4096, then 904, then 0, which ends the loop.
        if (stream.bad())
            throw std::runtime_error("Md5Hash: stream read failed");
        return static_cast<int32_t>(stream.gcount());
    });
}

std::vector<uint8_t> Md5Hash::ComputeHash(const uint8_t* data, size_t length)
{
    Initialize();
    HashCore(data, length);
    m_HashValue = HashFinal();
    m_State = 0;
    return m_HashValue;
}

std::unique_ptr<Md5Hash> Md5Hash::Create(const std::string& name)
{
    if (name != kAlgorithmName)
        throw HashNotSupportedError("Md5Hash: the hash algorithm '" + name + "' is not supported");
    return Create();
}

std::vector<uint8_t> Md5Hash::ComputeHash(const std::vector<uint8_t>& bytes, int32_t offset, int32_t length)
{
    // The signs are tested first, then the sum is formed in size_t, where two int32_t values
    // cannot overflow. Of 10 bytes, offset 8 with length 3 is refused, while offset 10 with length
    // 0 is accepted.
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) + static_cast<size_t>(length) > bytes.size())
        throw std::out_of_range("Md5Hash: the range lies outside the bytes");
    return ComputeHash(bytes.data() + offset, static_cast<size_t>(length));
}

std::vector<uint8_t> Md5Hash::Hash() const
{
    if (m_Disposed)
        throw HashDisposedError("Md5Hash: the hasher has been cleared");
    return m_HashValue;
}

void Md5Hash::CheckBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count)
{
    if (!input)
        throw std::invalid_argument("inputBuffer");
    if (offset < 0)
        throw std::out_of_range("inputOffset");
    // Bounding count by the size first keeps the subtraction below from wrapping. With 10 bytes
    // and a count of 4 the largest valid offset is 6.
    if (count < 0 || static_cast<size_t>(count) > input->size())
        throw std::invalid_argument("inputCount");
    if (input->size() - static_cast<size_t>(count) < static_cast<size_t>(offset))
        throw std::invalid_argument("inputOffset + inputCount");
}

int32_t Md5Hash::TransformBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count,
                                std::vector<uint8_t>* output, int32_t outputOffset)
{
    CheckBlock(input, offset, count);
    // Output that is the very same place as the input needs no copy, and its range was already
    // checked as input.
    const bool copy = output != input || outputOffset != offset;
    if (copy)
    {
        if (!output)
            throw std::invalid_argument("outputBuffer");
        // The output is never enlarged. This check comes before hashing, so a refused call leaves
        // the digest in progress untouched.
        if (outputOffset < 0 || output->size() < static_cast<size_t>(outputOffset) + static_cast<size_t>(count))
            throw std::out_of_range("outputOffset");
    }
    // The first block of a message opens it; later blocks must not reset the context or the
    // earlier bytes would be lost.
    if (m_State == 0)
    {
        Initialize();
        m_State = 1;
    }
    HashCore(input->data() + offset, static_cast<size_t>(count));
    if (copy && count > 0)
        std::copy(input->begin() + offset, input->begin() + offset + count, output->begin() + outputOffset);
    return count;
}

std::vector<uint8_t> Md5Hash::TransformFinalBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count)
{
    CheckBlock(input, offset, count);
    // A message may consist of this one call, in which case no earlier block has set up the
    // context.
    if (m_State == 0)
        Initialize();
    HashCore(input->data() + offset, static_cast<size_t>(count));
    m_HashValue = HashFinal();
    std::vector<uint8_t> copy(input->begin() + offset, input->begin() + offset + count);
    // Closes the message, so the next transform call begins a new one.
    m_State = 0;
    return copy;
}

void Md5Hash::Dispose(bool disposing)
{
    if (!disposing)
        Initialize();
}

std::string Md5Hash::ToHex(const std::vector<uint8_t>& digest)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest)
    {
        // High half first, so the byte 0x3f becomes "3f" and a 16-byte digest becomes 32
        // characters.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}
} // namespace Game
