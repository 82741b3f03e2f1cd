#pragma once
// QNET.Security: in-place transforms of octets (random fill, pass-through, RC4,
// MD5, HMAC-MD5, MPPC compression and decompression with or without RC4), made by
// name or type number from registered prototypes, so each session owns its state.
#include <cstdint>

#include "QuarnEngine/Quarn/Codec/Md5.h"
#include "QuarnEngine/Quarn/Codec/Mppc.h"
#include "QuarnEngine/Quarn/Codec/Rc4.h"
#include "game/net/Octets.h"

namespace Game::QNET
{
using Common::Octets;

// Registered names of the transforms (their type numbers in decimal are keys too).
inline constexpr const char* kRandomTransformName = "Random";
inline constexpr const char* kPassThroughTransformName = "PassThrough";
inline constexpr const char* kRc4TransformName = "Rc4";
inline constexpr const char* kMD5HashName = "MD5Hash";
inline constexpr const char* kHmacMd5Name = "HmacMd5";
inline constexpr const char* kCompressRc4TransformName = "CompressRc4";
inline constexpr const char* kRc4DecompressTransformName = "Rc4Decompress";
inline constexpr const char* kDecompressTransformName = "Decompress";

// QNET.MppcCompressor: keeps its history across calls (one compressed stream).
struct MppcCompressor : tressel::Object
{
    ::QNET::Codec::MppcCompressorState state;

    static MppcCompressor* New();
    // Replaces the octets' content with the compressed blocks complete so far.
    Octets* Update(Octets* o);
    // As Update, then compresses everything pending and ends the block.
    Octets* Final(Octets* o);
    MppcCompressor* Clone();
};

// QNET.MppcDecompressor: keeps its history and the undecoded input across calls.
// Input that no compressor writes raises an error and ends the stream.
struct MppcDecompressor : tressel::Object
{
    Octets* pending;
    ::QNET::Codec::MppcDecompressorState state;

    static MppcDecompressor* New();
    // Replaces the octets' content with every byte that can be decoded so far.
    Octets* Update(Octets* o);
    MppcDecompressor* Clone();
};

struct Security : tressel::Object
{
    int32_t type;

    // Default operations: no parameter, bytes unchanged.
    void SetParameter(Octets* key);
    Octets* Update(Octets* o);
    Octets* Final(Octets* o);

    // Virtual operations, dispatched through the run time to the object's class.
    static void CallSetParameter(Security* s, Octets* key);
    static Octets* CallUpdate(Security* s, Octets* o);
    static Octets* CallFinal(Security* s, Octets* o);
    static Security* CallClone(Security* s);

    // A copy of the prototype registered under the key's text. A null or empty key
    // is the pass-through transform; any other unknown key is an argument failure.
    static Security* Create(tressel::Object* key);
    static Security* Create(int32_t typeNumber);
    static Security* Create(const char* name);
};

struct RandomTransform : Security
{
    static RandomTransform* New();
    // Fills the whole buffer (its capacity, not only the used bytes) with random bytes.
    Octets* Update(Octets* o);
    Security* Clone();
};

struct PassThroughTransform : Security
{
    static PassThroughTransform* New();
    Security* Clone();
};

struct Rc4Transform : Security
{
    ::QNET::Codec::Rc4State state;

    static Rc4Transform* New();
    void SetParameter(Octets* key);
    Octets* Update(Octets* o);
    Security* Clone();
};

struct MD5Hash : Security
{
    Octets* accumulated;

    static MD5Hash* New();
    Octets* Update(Octets* o);
    Octets* Final(Octets* o);
    Security* Clone();
    static Octets* Digest(Octets* o);
};

struct HmacMd5 : Security
{
    MD5Hash* inner;
    uint8_t outerPad[::QNET::Codec::kMd5BlockSize];

    static HmacMd5* New();
    void SetParameter(Octets* key);
    Octets* Update(Octets* o);
    Octets* Final(Octets* o);
    Security* Clone();
};

struct CompressRc4Transform : Security
{
    Rc4Transform* rc4;
    MppcCompressor* compressor;

    static CompressRc4Transform* New();
    void SetParameter(Octets* key);
    Octets* Update(Octets* o);
    Security* Clone();
};

struct Rc4DecompressTransform : Security
{
    Rc4Transform* rc4;
    MppcDecompressor* decompressor;

    static Rc4DecompressTransform* New();
    void SetParameter(Octets* key);
    Octets* Update(Octets* o);
    Security* Clone();
};

struct DecompressTransform : Security
{
    MppcDecompressor* decompressor;

    static DecompressTransform* New();
    Octets* Update(Octets* o);
    Security* Clone();
};
} // namespace Game::QNET
