/*
 * Checks the security helpers against independent tools and against the files they leave on disk.
 * Base64 output is compared with coreutils, RSA pieces are opened again with openssl, and keychain
 * items are written, read back and inspected as raw files. Each test works in fresh directories
 * under the test temp folder, and test data passes to the command line tools through files there.
 * The tools must be on the path, since a failed command shows only as missing or wrong output.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/security/Base64.h"
#include "platform/security/KeychainItem.h"
#include "platform/security/RsaPublicKey.h"
#include "platform/security/SealedBox.h"

using namespace Security;

namespace
{
// Returns the raw bytes of standard output. The exit status is dropped and a failed popen gives an
// empty string, so callers judge a command by what it printed or wrote.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p)
        ::pclose(p);
    return out;
}

// Deletes what an earlier call left under the same name, so each use within a test needs its own
// name. The process id keeps parallel runs apart.
std::string Folder(const std::string& name)
{
    std::string path = ::testing::TempDir() + "security-" + std::to_string(::getpid()) + "-" + name;
    Shell("rm -rf '" + path + "' && mkdir -p '" + path + "'");
    return path;
}

// A file that cannot be opened gives an empty vector, so a caller that needs content has to check
// for it.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the next shell command reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
} // namespace

TEST(Base64Test, MatchesCoreutilsAndDecodesLeniently)
{
    std::string folder = Folder("b64");
    // The short lengths cover every remainder modulo 3, and so each padding. 57 bytes make 76
    // characters, the line length at which base64 wraps by default, and 58 make 80; -w0 turns the
    // wrapping off.
    for (size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 57u, 58u, 200u})
    {
        std::vector<uint8_t> bytes(length);
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<uint8_t>(i * 37 + 11);
        WriteBytes(folder + "/in", bytes);
        std::string expected = Shell("base64 -w0 '" + folder + "/in'");
        EXPECT_EQ(Base64Encode(bytes), expected) << length;
        EXPECT_EQ(Base64DecodeLenient(expected), bytes) << length;
    }
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // Each accepted character carries six bits and only whole bytes come out: three characters
    // hold 18 bits, so two bytes, while a single one holds 6 and gives none.
    const Case cases[] = {
        {"TWFu", {'M', 'a', 'n'}},
        {"TW\nFu", {'M', 'a', 'n'}},         // line breaks skipped
        {"T W=F u==", {'M', 'a', 'n'}},      // blanks and "=" anywhere
        {"TWE", {'M', 'a'}},                 // three characters: two bytes
        {"TQ", {'M'}},                       // two characters: one byte
        {"TWFuT", {'M', 'a', 'n'}},          // a lone last character: nothing
        {"\xc3\xa9TWFu*", {'M', 'a', 'n'}},  // bytes of 128 and more skipped
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Base64DecodeLenient(c.text), c.bytes) << c.text;
}

TEST(RsaPublicKeyTest, PiecesDecryptWithOpenssl)
{
    std::string folder = Folder("rsa");
    for (int bits : {512, 2048})
    {
        std::string key = folder + "/k" + std::to_string(bits);
        Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " + key +
            ".pem 2>/dev/null && openssl pkey -in " + key + ".pem -pubout -outform DER -out " + key + ".der");
        std::vector<uint8_t> spki = ReadBytes(key + ".der");
        ASSERT_FALSE(spki.empty()) << "openssl made no key";
        auto bare = StripPublicKeyHeader(spki);
        // Fatal, because the bare key is dereferenced from here on.
        ASSERT_TRUE(bare);
        // A bare key has no header to strip.
        EXPECT_FALSE(StripPublicKeyHeader(*bare));
        size_t block = RsaBlockSize(*bare);
        ASSERT_EQ(block, size_t(bits / 8));
        // PKCS#1 v1.5 padding takes at least 11 bytes of a block, so a 512-bit key fits 53 bytes
        // in each 64-byte block. 53 and 54 sit on either side of that limit; for 2048 bits the
        // limit is 245, which only 300 passes.
        for (size_t length : {43u, 53u, 54u, 117u, 300u})
        {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(length) + " bytes");
            std::vector<uint8_t> plain(length);
            for (size_t i = 0; i < length; ++i)
                plain[i] = static_cast<uint8_t>('a' + i % 26);
            auto cipher = RsaEncryptPkcs1(*bare, plain.data(), plain.size());
            ASSERT_TRUE(cipher);
            // Rounds length / (block - 11) up. With a block of 64, 53 bytes give 105 / 53 = 1
            // piece and 54 give 106 / 53 = 2.
            size_t pieces = (length + block - 12) / (block - 11);
            ASSERT_EQ(cipher->size(), pieces * block);
            std::vector<uint8_t> opened;
            for (size_t p = 0; p < pieces; ++p)
            {
                // One decryption takes exactly one block, so each is written out and opened alone.
                // The padding is random, which is why the test compares decrypted text and not the
                // cipher bytes.
                WriteBytes(folder + "/c", std::vector<uint8_t>(cipher->begin() + long(p * block),
                                                               cipher->begin() + long((p + 1) * block)));
                std::string out = Shell("openssl pkeyutl -decrypt -inkey " + key + ".pem -pkeyopt rsa_padding_mode:pkcs1 -in " +
                                      folder + "/c");
                opened.insert(opened.end(), out.begin(), out.end());
            }
            EXPECT_EQ(opened, plain);
        }
    }
    // Nothing to encrypt is a success with zero pieces, unlike the unusable key on the next line,
    // which gives no result at all. The key file is left over from the loop above.
    EXPECT_TRUE(RsaEncryptPkcs1(*StripPublicKeyHeader(ReadBytes(folder + "/k512.der")), nullptr, 0)->empty());
    EXPECT_FALSE(RsaEncryptPkcs1({0x30, 0x03, 0x02, 0x01, 0x05}, reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_FALSE(StripPublicKeyHeader({}));
    EXPECT_FALSE(StripPublicKeyHeader({0x30, 0x82}));
}

TEST(KeychainItemTest, SealedPrivateFilesAndTheirKey)
{
    std::string folder = Folder("kc");
    KeychainItem item(folder, "Tarnek_1001");
    EXPECT_FALSE(item.Exists());
    EXPECT_EQ(item.GetValueData(), "");
    const std::string secret = "token-0123456789abcdef";
    ASSERT_TRUE(item.SetValueData(secret));
    ASSERT_TRUE(item.SetAttribute(kAttrAccount, "guest42|uuid-1"));
    EXPECT_EQ(item.GetValueData(), secret);
    EXPECT_EQ(item.GetAttribute(kAttrAccount), "guest42|uuid-1");
    // The first write also created the installation key beside the item. Both must be readable and
    // writable by their owner only; the mask drops the file type bits from the mode.
    for (const std::string& path : {item.GetPath(), folder + "/" + kInstallationKeyFile})
    {
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(item.GetPath(), bytes));
    EXPECT_EQ(bytes.find(secret), std::string::npos);
    EXPECT_EQ(bytes.find("guest42"), std::string::npos);
    // A second handle (another process alike) reads what the first wrote.
    EXPECT_EQ(KeychainItem(folder, "Tarnek_1001").GetValueData(), secret);
    // A copy of the item without its installation key opens nothing.
    std::string copy = Folder("kc-copy");
    // Only the item's file is copied, so the new folder lacks the key that sealed it, and the
    // value reads as empty.
    Shell("cp '" + item.GetPath() + "' '" + copy + "/'");
    EXPECT_EQ(KeychainItem(copy, "Tarnek_1001").GetValueData(), "");
    // An item written before sealing is the bare value; the next write seals it.
    std::string legacy = Folder("kc-legacy");
    std::ofstream(legacy + "/old") << "plain-id";
    KeychainItem old(legacy, "old");
    EXPECT_EQ(old.GetValueData(), "plain-id");
    // Setting another attribute rewrites the whole file, so the bare value has to be carried over
    // into the sealed form.
    ASSERT_TRUE(old.SetAttribute(kAttrService, "svc"));
    EXPECT_EQ(old.GetValueData(), "plain-id");
    ASSERT_TRUE(ReadWholeFile(old.GetPath(), bytes));
    EXPECT_TRUE(LooksSealed(bytes));
    // Any identifier becomes one file name inside the folder.
    EXPECT_EQ(KeychainItem::FileNameFor("../a b/c"), "%2E.%2Fa%20b%2Fc");
    // Long identifiers (escaped past the file system's 255-byte names) are kept too, each
    // under a name of its own.
    const std::string longA(300, '%'), longB = std::string(299, '%') + "b";
    EXPECT_LE(KeychainItem::FileNameFor(longA).size(), 200u);
    EXPECT_NE(KeychainItem::FileNameFor(longA), KeychainItem::FileNameFor(longB));
    // 60 signs escape to 180 characters, which is within the limit of 200, so the name is kept in
    // full.
    EXPECT_EQ(KeychainItem::FileNameFor(std::string(60, '%')).size(), 180u);
    ASSERT_TRUE(KeychainItem(folder, longA).SetValueData("token-a"));
    ASSERT_TRUE(KeychainItem(folder, longB).SetValueData("token-b"));
    EXPECT_EQ(KeychainItem(folder, longA).GetValueData(), "token-a");
    EXPECT_EQ(KeychainItem(folder, longB).GetValueData(), "token-b");
    KeychainItem odd(folder, "../escape");
    ASSERT_TRUE(odd.SetValueData("v"));
    // A search limited to position 0 tests for a prefix: the path must still begin with the
    // folder, despite the "../" in the identifier.
    EXPECT_EQ(odd.GetPath().rfind(folder + "/", 0), 0u);
    EXPECT_TRUE(item.Remove());
    EXPECT_FALSE(item.Exists());
    EXPECT_EQ(item.GetValueData(), "");
    // A damaged item reads as empty rather than failing.
    std::ofstream(folder + "/bad") << "MKS1" << std::string(40, 'x');
    EXPECT_EQ(KeychainItem(folder, "bad").GetValueData(), "");
}
