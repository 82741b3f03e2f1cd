/*
 * Seals values with AES-256-GCM under one random key kept in a file of the folder, and supplies
 * the file reading and writing this rests on. A sealed value is the magic, the nonce, the
 * ciphertext and the tag, in that order. SealValue creates the key on first use, while
 * OpenSealedValue only looks for an existing one. Results reach the caller's string only after
 * every step has succeeded.
 */
#include "platform/security/SealedBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace Security
{
namespace
{
constexpr char kMagic[] = "MKS1";
constexpr size_t kMagicSize = 4, kNonceSize = 12, kTagSize = 16, kKeySize = 32;

// Held across both reading and creating the key, so two threads sealing for the first time cannot
// each make their own.
std::mutex g_KeyLock;

bool InstallationKey(const std::string& folder, bool create, unsigned char key[kKeySize])
{
    if (folder.empty())
        return false;
    std::lock_guard<std::mutex> lock(g_KeyLock);
    std::string path = folder + "/" + kInstallationKeyFile;
    std::string bytes;
    if (ReadWholeFile(path, bytes) && bytes.size() == kKeySize)
    {
        std::copy(bytes.begin(), bytes.end(), key);
        return true;
    }
    // A new key could not open anything sealed earlier, so opening stops here.
    if (!create)
        return false;
    if (RAND_bytes(key, static_cast<int>(kKeySize)) != 1)
        return false;
    // The key counts only once it is on disk; a value sealed under an unsaved key could never be
    // opened again.
    return WritePrivateFile(path, std::string(reinterpret_cast<const char*>(key), kKeySize));
}
} // namespace

// An empty file succeeds with empty bytes. When the file cannot be opened, bytes is left as it
// was.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes)
{
    if (path.empty())
        return false;
    // Makes each parent in turn: "/a/b/c" gives "/a", then "/a/b". Results are ignored because the
    // folders usually exist already; if one is really missing, the open below fails.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    // The temporary file sits in the same folder, so rename can replace the target in one step and
    // a reader finds either the old content or the new.
    std::string temp = path + ".tmp";
    // The mode given here applies only when the file is created, so fchmod also sets it on a
    // leftover temporary file.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close comes first in the condition so that it runs even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// The shortest sealed value, that of an empty text, is 4 + 12 + 16 = 32 bytes.
bool LooksSealed(const std::string& bytes)
{
    return bytes.size() >= kMagicSize + kNonceSize + kTagSize && bytes.compare(0, kMagicSize, kMagic) == 0;
}

bool SealValue(const std::string& folder, const std::string& plain, std::string& sealed)
{
    unsigned char key[kKeySize];
    if (!InstallationKey(folder, true, key))
        return false;
    // GCM loses its protection if a nonce repeats under the same key, so each call draws a new
    // one.
    unsigned char nonce[kNonceSize];
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    std::string out(kMagic, kMagicSize);
    out.append(reinterpret_cast<const char*>(nonce), kNonceSize);
    size_t start = out.size();
    // GCM ciphertext is as long as the plain text: 10 bytes seal to 4 + 12 + 10 + 16 = 42.
    out.resize(start + plain.size() + kTagSize);
    auto* cipher = reinterpret_cast<unsigned char*>(&out[start]);
    int len = 0, tail = 0;
    bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
              EVP_EncryptUpdate(ctx, cipher, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx, cipher + len, &tail) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), cipher + len + tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return false;
    sealed.swap(out);
    return true;
}

bool OpenSealedValue(const std::string& folder, const std::string& sealed, std::string& plain)
{
    if (!LooksSealed(sealed))
        return false;
    unsigned char key[kKeySize];
    if (!InstallationKey(folder, false, key))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kMagicSize);
    const auto* cipher = nonce + kNonceSize;
    // Cannot wrap, because LooksSealed has already checked the minimum size.
    size_t cipherSize = sealed.size() - kMagicSize - kNonceSize - kTagSize;
    unsigned char tag[kTagSize];
    std::copy(cipher + cipherSize, cipher + cipherSize + kTagSize, tag);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return false;
    // Decryption fills this buffer before the tag is checked in the final step, so the bytes stay
    // here until that has passed. A wrong key or a changed byte fails there.
    std::string out(cipherSize, '\0');
    int len = 0, tail = 0;
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
              EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len, cipher,
                                static_cast<int>(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag) == 1 &&
              EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok)
        return false;
    plain.swap(out);
    return true;
}
} // namespace Security

namespace Security
{
// Frees what OpenSSL holds for the calling thread only, so it has to run on the thread that is
// finished with it.
void ReleaseThreadCryptoState()
{
    OPENSSL_thread_stop();
}
} // namespace Security
