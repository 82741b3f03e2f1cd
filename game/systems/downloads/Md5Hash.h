#pragma once
// Md5Hash: the game's MD5 digest object with block transforms and stream hashing, used to
// verify downloaded files. One object hashes one message at a time.
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Codec/Md5.h"

namespace Game
{
// Asking a hasher by a name other than the one supported algorithm.
struct HashNotSupportedError : std::logic_error
{
    using std::logic_error::logic_error;
};
// Reading a hasher after Clear.
struct HashDisposedError : std::logic_error
{
    using std::logic_error::logic_error;
};

class Md5Hash
{
public:
    static constexpr const char* kAlgorithmName = "MD5";
    static constexpr int kHashSizeBits = 128;
    static constexpr int kBufferSize = 4096;
    // Reads up to count bytes into the buffer; 0 or less ends the stream.
    typedef std::function<int32_t(uint8_t* buffer, int32_t count)> ReadFunction;

    Md5Hash() { Initialize(); }

    static std::unique_ptr<Md5Hash> Create() { return std::make_unique<Md5Hash>(); }
    // Throws HashNotSupportedError unless the name is kAlgorithmName (exact).
    static std::unique_ptr<Md5Hash> Create(const std::string& name);

    void Initialize();
    // The digest of everything the reader yields; read errors propagate.
    std::vector<uint8_t> ComputeHash(const ReadFunction& read);
    std::vector<uint8_t> ComputeHash(std::istream& stream);
    std::vector<uint8_t> ComputeHash(const uint8_t* data, size_t length);
    std::vector<uint8_t> ComputeHash(const std::vector<uint8_t>& bytes) { return ComputeHash(bytes.data(), bytes.size()); }
    // Throws std::out_of_range when the range lies outside the bytes.
    std::vector<uint8_t> ComputeHash(const std::vector<uint8_t>& bytes, int32_t offset, int32_t length);
    // Argument errors are std::invalid_argument / std::out_of_range. Returns count.
    int32_t TransformBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count,
                           std::vector<uint8_t>* output, int32_t outputOffset);
    // Finishes the hash (Hash()) and returns a copy of the block.
    std::vector<uint8_t> TransformFinalBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count);
    // Dispose without the disposing flag initialises again.
    void Dispose(bool disposing);
    // A copy of the last digest; throws HashDisposedError after Clear.
    std::vector<uint8_t> Hash() const;
    // Disposes the hasher: the digest can no longer be read.
    void Clear() { m_Disposed = true; }
    int32_t HashSize() const { return kHashSizeBits; }
    int32_t InputBlockSize() const { return 1; }
    int32_t OutputBlockSize() const { return 1; }
    bool CanTransformMultipleBlocks() const { return true; }
    bool CanReuseTransform() const { return true; }
    int32_t State() const { return m_State; }

    // Lower-case hex of a digest.
    static std::string ToHex(const std::vector<uint8_t>& digest);

private:
    void HashCore(const uint8_t* data, size_t length);
    std::vector<uint8_t> HashFinal();
    static void CheckBlock(const std::vector<uint8_t>* input, int32_t offset, int32_t count);

    ::QNET::Codec::Md5Context m_Context;
    std::vector<uint8_t> m_HashValue;
    int32_t m_State = 0;
    bool m_Disposed = false;
};
} // namespace Game
