/*
 * Feeds bytes into a running MD5 context and writes out the 16-byte result, with helpers for
 * octets in memory and for a whole file. The context is initialised in the constructor and not
 * again by Final, so one object serves one digest: updates in order, then Final.
 */
#include "QuarnEngine/Quarn/Net/MD5Hash.h"

#include "QuarnEngine/Quarn/AFile/AFileImage.h"

namespace QNET
{
MD5Hash::MD5Hash()
    : m_nType(kTypeCode)
{
    QNET::Codec::Md5Init(m_Context);
}

void MD5Hash::Update(const void* data, size_t length)
{
    QNET::Codec::Md5Update(m_Context, static_cast<const uint8_t*>(data), length);
}

Octets& MD5Hash::Update(Octets& data)
{
    Update(data.begin(), data.size());
    return data;
}

Octets& MD5Hash::Final(Octets& digest)
{
    digest.Resize(QNET::Codec::kMd5DigestSize);
    QNET::Codec::Md5Final(m_Context, digest.begin());
    return digest;
}

Security* MD5Hash::Clone() const
{
    // The copy takes over the running context, so it continues from the bytes already fed in.
    MD5Hash* copy = new MD5Hash();
    copy->m_nType = m_nType;
    copy->m_Context = m_Context;
    return copy;
}

void MD5Hash::Destroy()
{
    // Fits heap objects such as those from Clone; a local one, like the hash in MD5Digest, must
    // not receive this call.
    delete this;
}

Octets MD5Digest(const Octets& data)
{
    MD5Hash hash;
    hash.Update(data.begin(), data.size());
    Octets digest;
    hash.Final(digest);
    return digest;
}
} // namespace QNET

bool Task_MD5OfFile(const char* szPath, unsigned char digest[16])
{
    AFileImage image;
    if (!image.Open(szPath, AFILE_OPENEXIST | AFILE_BINARY))
        return false;
    // The whole content, a leading file tag included: GetFileBuffer, not Read from the position.
    uint32_t length = image.GetFileLength();
    bool ok = length > 0;
    if (ok)
        QNET::Codec::Md5Digest(image.GetFileBuffer(), length, digest);
    image.Close();
    return ok;
}
