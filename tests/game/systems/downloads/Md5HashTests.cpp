// The game's MD5 hasher: the RFC 1321 vectors, padding at the block edges and the
// hash-object members (named creation, independent computations, disposal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/systems/downloads/Md5Hash.h"

namespace
{
// The hasher works on bytes, so the characters are copied one by one; an empty text gives an empty
// vector.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
} // namespace

TEST(Md5HashTest, ComputesTheReferenceDigests)
{
    struct Case
    {
        std::string input, digest;
    };
    // MD5 padding needs one marker byte and eight length bytes. 56 + 9 = 65 no longer fits a
    // 64-byte block, so these two sizes exercise the extra block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // 56 bytes pad to a second block; 64 bytes fill one exactly.
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    // One object serves all cases, so state left over from one input would spoil the next digest.
    std::unique_ptr<Game::Md5Hash> hash = Game::Md5Hash::Create();
    for (const Case& c : cases)
        EXPECT_EQ(Game::Md5Hash::ToHex(hash->ComputeHash(Bytes(c.input))), c.digest) << c.input.size() << " bytes";
}

TEST(Md5HashTest, EachComputationStartsAfresh)
{
    Game::Md5Hash hash;
    // Held as a separate copy, which later computations on the same object cannot change.
    const std::vector<uint8_t> first = hash.ComputeHash(Bytes("abc"));
    hash.ComputeHash(Bytes("message digest"));
    EXPECT_EQ(hash.ComputeHash(Bytes("abc")), first);
    // A range of the bytes hashes just that range.
    EXPECT_EQ(hash.ComputeHash(Bytes("xxabcxx"), 2, 3), first);
    // Hash returns the digest of the latest computation, here the one over the range.
    EXPECT_EQ(hash.Hash(), first);
    // Offset 2 plus 2 bytes ends at 4, past the three bytes given; a negative offset is refused in
    // the same way.
    EXPECT_THROW(hash.ComputeHash(Bytes("abc"), 2, 2), std::out_of_range);
    EXPECT_THROW(hash.ComputeHash(Bytes("abc"), -1, 1), std::out_of_range);
}

TEST(Md5HashTest, CreatedByNameAndDisposedByClear)
{
    std::unique_ptr<Game::Md5Hash> hash = Game::Md5Hash::Create(Game::Md5Hash::kAlgorithmName);
    ASSERT_NE(hash, nullptr);
    // The size is in bits: 128 bits are the 16 bytes that ToHex prints as 32 digits.
    EXPECT_EQ(hash->HashSize(), 128);
    EXPECT_EQ(hash->InputBlockSize(), 1);
    EXPECT_EQ(hash->OutputBlockSize(), 1);
    EXPECT_TRUE(hash->CanTransformMultipleBlocks());
    EXPECT_TRUE(hash->CanReuseTransform());
    // Names are matched exactly, so even the lower-case spelling is refused, and by an exception
    // rather than a null pointer.
    for (const char* name : {"SHA1", "md5", ""})
        EXPECT_THROW(Game::Md5Hash::Create(name), Game::HashNotSupportedError) << name;

    hash->ComputeHash(Bytes("a"));
    EXPECT_EQ(Game::Md5Hash::ToHex(hash->Hash()), "0cc175b9c0f1b6a831c399e269772661");
    // After Clear the old digest can no longer be read; asking for it throws.
    hash->Clear();
    EXPECT_THROW(hash->Hash(), Game::HashDisposedError);
}
