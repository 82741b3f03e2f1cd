#pragma once
// QNET::Security, the native base of digest and cipher objects, and QNET::MD5Hash,
// the MD5 digest (RFC 1321) the task system checks its data files with.
#include <cstddef>
#include <cstdint>

#include "QuarnEngine/Quarn/Net/Octets.h"
#include "QuarnEngine/Quarn/Codec/Md5.h"

namespace QNET
{
class Security
{
public:
    virtual ~Security() = default;
    virtual void SetParameter(const Octets& parameter) = 0;
    virtual void GetParameter(Octets& parameter) = 0;
    virtual Octets& Update(Octets& data) = 0;
    virtual Octets& Final(Octets& digest) = 0;
    virtual Security* Clone() const = 0;
    virtual void Destroy() = 0;
};

class MD5Hash : public Security
{
public:
    enum { kTypeCode = 3 };

    MD5Hash();

    void SetParameter(const Octets&) override {}
    void GetParameter(Octets&) override {}
    using Security::Update;
    void Update(const void* data, size_t length);
    Octets& Update(Octets& data) override;
    // The padded digest becomes the octets' whole content; the state is not reset.
    Octets& Final(Octets& digest) override;
    Security* Clone() const override;
    void Destroy() override;

private:
    uint32_t m_nType;
    QNET::Codec::Md5Context m_Context;
};

// A fresh MD5 over the octets' bytes, as a new 16-byte octets.
Octets MD5Digest(const Octets& data);
} // namespace QNET

// The MD5 of a whole file found through the package layers; false (digest untouched)
// when the file cannot be opened or is empty.
bool Task_MD5OfFile(const char* szPath, unsigned char digest[16]);
