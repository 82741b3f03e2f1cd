/*
 * Implements the byte transforms that a session runs over its octets, and the registry that makes
 * them by name or number. Create clones a registered prototype; the caller then sets a key where
 * one is needed and passes each buffer through Update, while the hashes deliver their result in
 * Final. A transform works on the octets object it is given and returns that same object, so calls
 * can be chained. Ciphers and compressors carry state from one call to the next, so buffers must
 * be passed in stream order. The class definitions at the end bind the C++ methods to the names
 * used for dispatch.
 */
#include "game/net/Security.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/random.h>

#include "platform/tressel/GCHandle.h"

namespace Game::QNET
{
using namespace ::QNET::Codec;

namespace
{
// Makes a transform and stamps its type number. In each New the number must equal the prototype's
// position in Registry, since that position in decimal is a lookup key; each Clone that allocates
// passes its own type on.
template <class T>
T* Allocate(int32_t typeNumber)
{
    T* object = static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
    object->type = typeNumber;
    return object;
}

template <class T>
T* AllocatePlain()
{
    return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
}

// Appends decoded bytes to an octets.
class OctetsSink : public MppcSink
{
public:
    explicit OctetsSink(Octets* out)
        : m_Out(out)
    {
    }

    void Append(const uint8_t* data, size_t length) override
    {
        if (length == 0)
            return;
        m_Out->Reserve(m_Out->count + int32_t(length));
        // The target address is taken after Reserve, because growing may move the buffer.
        std::memcpy(m_Out->Data() + m_Out->count, data, length);
        m_Out->count += int32_t(length);
    }

private:
    Octets* m_Out;
};
} // namespace

// MppcCompressor

MppcCompressor* MppcCompressor::New()
{
    MppcCompressor* c = AllocatePlain<MppcCompressor>();
    MppcCompressorInit(c->state);
    return c;
}

// Compresses into a second buffer sized by the bound and then swaps contents, so the caller's
// object stays the same while its bytes are replaced. Input that does not yet complete a block
// stays in the state, so the result can be shorter than expected or empty until a later call or
// Final.
Octets* MppcCompressor::Update(Octets* o)
{
    tressel::CheckNotNull(o);
    Octets* out = Octets::New(int32_t(MppcCompressBound(state, size_t(o->count))));
    out->count = int32_t(MppcCompressUpdate(state, o->Data(), size_t(o->count), out->Data(), size_t(out->get_capacity())));
    o->Swap(out);
    return o;
}

Octets* MppcCompressor::Final(Octets* o)
{
    tressel::CheckNotNull(o);
    // With no new input and nothing pending there is no block to end, so the octets stay empty
    // instead of gaining an end marker.
    if (o->count == 0 && state.pending == 0)
        return o;
    Octets* out = Octets::New(int32_t(MppcCompressBound(state, size_t(o->count))));
    out->count = int32_t(MppcCompressFinal(state, o->Data(), size_t(o->count), out->Data(), size_t(out->get_capacity())));
    o->Swap(out);
    return o;
}

MppcCompressor* MppcCompressor::Clone()
{
    MppcCompressor* c = AllocatePlain<MppcCompressor>();
    // The clone takes over the stream as it stands, history and pending input included, rather
    // than starting a new one.
    c->state = state;
    return c;
}

// MppcDecompressor

MppcDecompressor* MppcDecompressor::New()
{
    MppcDecompressor* d = AllocatePlain<MppcDecompressor>();
    d->pending = Octets::New(16);
    MppcDecompressorInit(d->state);
    return d;
}

// Decodes as much as the received bytes allow. Input is joined to the undecoded rest of earlier
// calls, because a code may be split between two network reads; what is still incomplete
// afterwards waits in pending for the next call.
Octets* MppcDecompressor::Update(Octets* o)
{
    tressel::CheckNotNull(o);
    int32_t received = o->count;
    if (pending->count == 0)
        pending->Swap(o); // takes the input over without a copy
    else
        pending->Insert(pending->count, o);
    o->Clear();
    // Text compresses to about a third at best: room for that saves most regrowth.
    if (received <= Octets::kMaxCapacity / 4)
        o->Reserve(received * 3);
    // The sink writes to o while the decoder reads from pending. The swap or insert above has
    // already moved the input out of o, so the two buffers do not overlap.
    OctetsSink sink(o);
    MppcDecodeResult r = MppcDecompress(state, pending->Data(), size_t(pending->count), sink);
    if (r.status != MppcStatus::kOk)
    {
        // Dropped before raising, so the corrupt bytes are not decoded again in front of later
        // input.
        pending->Clear();
        tressel::RaiseException("System", "Exception",
                                "The compressed stream is corrupt: a code reaches outside the history.");
    }
    // Removes only what was decoded: if 98 of 100 bytes were consumed, the last 2 move to the
    // front and the next input is appended to them.
    pending->Erase(0, int32_t(r.consumedBytes));
    return o;
}

MppcDecompressor* MppcDecompressor::Clone()
{
    MppcDecompressor* d = AllocatePlain<MppcDecompressor>();
    // The undecoded bytes are part of the stream position, so the clone needs its own copy of them
    // as well as the history.
    d->pending = pending->Clone();
    d->state = state;
    return d;
}

// Security

void Security::SetParameter(Octets*)
{
}

Octets* Security::Update(Octets* o)
{
    return o;
}

Octets* Security::Final(Octets* o)
{
    return o;
}

// The C++ methods of Security are not virtual: calling Update directly through a Security pointer
// would run the default that changes nothing. Code that does not know the concrete class must use
// these Call functions, which find the method by name and argument count on the object's class.
void Security::CallSetParameter(Security* s, Octets* key)
{
    tressel::Call(MethodOf(s, "SetParameter", 1), s, key);
}

Octets* Security::CallUpdate(Security* s, Octets* o)
{
    return static_cast<Octets*>(tressel::Call(MethodOf(s, "Update", 1), s, o));
}

Octets* Security::CallFinal(Security* s, Octets* o)
{
    return static_cast<Octets*>(tressel::Call(MethodOf(s, "Final", 1), s, o));
}

Security* Security::CallClone(Security* s)
{
    return static_cast<Security*>(tressel::Call(MethodOf(s, "Clone", 0), s));
}

namespace
{
// Prototypes by name and by type number; held by GC handles, since the map is native memory.
std::map<std::string, tressel::GCHandle>& Registry()
{
    static std::map<std::string, tressel::GCHandle> s_Registry;
    static std::once_flag s_Once;
    // Filled on the first lookup. Concurrent first callers wait here until all entries exist;
    // after that the map is only read, so lookups take no lock.
    std::call_once(s_Once,
                   []()
                   {
                       // The two arrays run in parallel, and the index is also the type number
                       // given in each New. A new transform has to be added at the same position
                       // in both, with that number, and the loop limit raised.
                       Security* prototypes[] = {
                           RandomTransform::New(),      PassThroughTransform::New(),   Rc4Transform::New(),
                           MD5Hash::New(),              HmacMd5::New(),                CompressRc4Transform::New(),
                           Rc4DecompressTransform::New(), DecompressTransform::New(),
                       };
                       const char* names[] = {kRandomTransformName,        kPassThroughTransformName,
                                              kRc4TransformName,           kMD5HashName,
                                              kHmacMd5Name,                kCompressRc4TransformName,
                                              kRc4DecompressTransformName, kDecompressTransformName};
                       for (int k = 0; k < 8; ++k)
                       {
                           // Each prototype is reachable by two keys: "Rc4" and "2" lead to the
                           // same object.
                           s_Registry[names[k]] = tressel::NewGCHandle(prototypes[k]);
                           s_Registry[std::to_string(k)] = tressel::NewGCHandle(prototypes[k]);
                       }
                   });
    return s_Registry;
}
} // namespace

Security* Security::Create(const char* name)
{
    // No name means no transformation; this path does not consult the registry.
    if (name == nullptr || name[0] == '\0')
        return PassThroughTransform::New();
    const std::map<std::string, tressel::GCHandle>& registry = Registry();
    auto found = registry.find(name);
    // An unknown name fails instead of falling back to pass-through: a mistyped cipher would
    // otherwise send the session's bytes in the clear without a word.
    if (found == registry.end())
        tressel::RaiseArgumentException("Unknown security transform \"%s\".", name);
    // Callers get a clone so that keying it or feeding it data leaves the prototype as it was
    // registered.
    return CallClone(static_cast<Security*>(tressel::GCHandleTarget(found->second)));
}

// Goes through the text key, so 2 is looked up as "2", and a number outside 0 to 7 raises the same
// argument failure as an unknown name.
Security* Security::Create(int32_t typeNumber)
{
    return Create(std::to_string(typeNumber).c_str());
}

// Entry for callers that hold a run-time object: a string is used as the name and a boxed 32-bit
// integer as the type number. Any other object is looked up by its ToString text.
Security* Security::Create(tressel::Object* key)
{
    if (key == nullptr)
        return Create(static_cast<const char*>(nullptr));
    if (tressel::ObjectClass(key) == tressel::ClassOf<tressel::String>())
        return Create(tressel::StringToUtf8(static_cast<tressel::String*>(key)).c_str());
    if (tressel::ObjectClass(key) == tressel::ClassOf<int32_t>())
        return Create(*static_cast<int32_t*>(tressel::Unbox(key)));
    tressel::Object* text = tressel::Call(MethodOf(key, "ToString", 0), key);
    return Create(tressel::StringToUtf8(static_cast<tressel::String*>(text)).c_str());
}

// RandomTransform (type 0)

RandomTransform* RandomTransform::New()
{
    return Allocate<RandomTransform>(0);
}

// Overwrites the buffer up to its capacity but leaves count alone, so the caller decides how many
// of the bytes are in use. With a capacity of zero the loop does not run.
Octets* RandomTransform::Update(Octets* o)
{
    tressel::CheckNotNull(o);
    // Nonces come from the system's cryptographic generator, not from a tick-seeded one.
    uint8_t* p = o->Data();
    size_t left = size_t(o->get_capacity());
    while (left > 0)
    {
        // getrandom may return fewer bytes than requested or be interrupted by a signal. The loop
        // therefore advances by what it got and retries on EINTR; any other error raises, so a
        // partly filled buffer is not returned as a result.
        ssize_t got = getrandom(p, left, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            tressel::RaiseException("System", "Exception", "No random bytes are available: %s",
                                    std::strerror(errno));
        }
        p += got;
        left -= size_t(got);
    }
    return o;
}

Security* RandomTransform::Clone()
{
    // There is no per-stream state to separate, so all users share the prototype itself.
    return this;
}

// PassThroughTransform (type 1)

PassThroughTransform* PassThroughTransform::New()
{
    return Allocate<PassThroughTransform>(1);
}

Security* PassThroughTransform::Clone()
{
    // Shared for the same reason: the inherited operations touch neither the object nor the bytes.
    return this;
}

// Rc4Transform (type 2)

Rc4Transform* Rc4Transform::New()
{
    Rc4Transform* t = Allocate<Rc4Transform>(2);
    Rc4SetKey(t->state, nullptr, 0);
    return t;
}

// Setting a key builds a new permutation and restarts the key stream, so both ends must do it at
// the same point of the byte stream.
void Rc4Transform::SetParameter(Octets* key)
{
    tressel::CheckNotNull(key);
    Rc4SetKey(state, key->Data(), size_t(key->count));
}

// RC4 combines the data with its key stream by XOR, so this one method both encrypts and decrypts.
// The state advances by count bytes: calls with 10 and then 20 bytes give the same result as one
// call with 30, but a skipped or repeated buffer garbles everything after it.
Octets* Rc4Transform::Update(Octets* o)
{
    tressel::CheckNotNull(o);
    Rc4Apply(state, o->Data(), size_t(o->count));
    return o;
}

Security* Rc4Transform::Clone()
{
    Rc4Transform* t = Allocate<Rc4Transform>(type);
    std::memcpy(t->state.s, state.s, sizeof(state.s));
    // The clone gets the permutation with both indices at zero, which is where RC4 stands right
    // after key setup.
    t->state.i = t->state.j = 0;
    return t;
}

// MD5Hash (type 3)

MD5Hash* MD5Hash::New()
{
    MD5Hash* h = Allocate<MD5Hash>(3);
    h->accumulated = Octets::New();
    return h;
}

// Only collects: o is returned unchanged and the hash is computed in Final. The whole message
// therefore stays in memory until then.
Octets* MD5Hash::Update(Octets* o)
{
    tressel::CheckNotNull(o);
    accumulated->Insert(accumulated->count, o);
    return o;
}

// Hashes what Update collected, not the content of o. That content is overwritten with the 16-byte
// digest, so data still to be hashed must go through Update first. The collected bytes are then
// dropped and the object can take a new message.
Octets* MD5Hash::Final(Octets* o)
{
    tressel::CheckNotNull(o);
    uint8_t digest[kMd5DigestSize];
    Md5Digest(accumulated->Data(), size_t(accumulated->count), digest);
    accumulated->Clear();
    o->Resize(kMd5DigestSize);
    std::memcpy(o->Data(), digest, kMd5DigestSize);
    return o;
}

Security* MD5Hash::Clone()
{
    MD5Hash* h = Allocate<MD5Hash>(type);
    // A copy of the collected bytes lets original and clone continue the same message separately.
    h->accumulated = accumulated->Clone();
    return h;
}

// Hashes one buffer in a single step. Unlike Update and Final it leaves its argument alone and
// returns new octets.
Octets* MD5Hash::Digest(Octets* o)
{
    tressel::CheckNotNull(o);
    uint8_t digest[kMd5DigestSize];
    Md5Digest(o->Data(), size_t(o->count), digest);
    return Octets::New(digest, kMd5DigestSize);
}

// HmacMd5 (type 4)

HmacMd5* HmacMd5::New()
{
    HmacMd5* h = Allocate<HmacMd5>(4);
    h->inner = MD5Hash::New();
    return h;
}

// Must run before the first Update of each message. It derives both pads from the key and feeds
// the inner one to the inner hash ahead of any message bytes; the outer pad is kept for Final.
void HmacMd5::SetParameter(Octets* key)
{
    tressel::CheckNotNull(key);
    uint8_t innerPad[kMd5BlockSize];
    HmacMd5Pads(key->Data(), size_t(key->count), innerPad, outerPad);
    // A new key starts a new message: bytes fed under the old key are dropped.
    inner->accumulated->Clear();
    inner->Update(Octets::New(innerPad, kMd5BlockSize));
}

Octets* HmacMd5::Update(Octets* o)
{
    return inner->Update(o);
}

// Computes the outer hash over the outer pad followed by the inner digest. For a 5-byte message
// the inner hash covers 64 + 5 = 69 bytes and the outer one 64 + 16 = 80. The result replaces the
// content of o. Finishing the inner hash also drops its pad, so another message needs SetParameter
// again, even with the same key.
Octets* HmacMd5::Final(Octets* o)
{
    inner->Final(o);
    MD5Hash* outer = MD5Hash::New();
    outer->Update(Octets::New(outerPad, kMd5BlockSize));
    // Here o already holds the inner digest, written by the first line of this method.
    outer->Update(o);
    return outer->Final(o);
}

Security* HmacMd5::Clone()
{
    HmacMd5* h = Allocate<HmacMd5>(type);
    // Pad and inner hash belong together: with both copied, a keyed clone can finish the message
    // from the point it was made.
    std::memcpy(h->outerPad, outerPad, sizeof(outerPad));
    h->inner = static_cast<MD5Hash*>(inner->Clone());
    return h;
}

// CompressRc4Transform (type 5)

CompressRc4Transform* CompressRc4Transform::New()
{
    CompressRc4Transform* t = Allocate<CompressRc4Transform>(5);
    t->rc4 = Rc4Transform::New();
    t->compressor = MppcCompressor::New();
    return t;
}

void CompressRc4Transform::SetParameter(Octets* key)
{
    // Only the cipher takes the key; the compression history runs on across a key change.
    rc4->SetParameter(key);
}

// Compression comes first because RC4 output looks random and would not shrink. Final is used
// rather than Update so that each call's data leaves complete, with nothing held back until more
// input comes; the history is kept, so later buffers still profit from earlier ones.
Octets* CompressRc4Transform::Update(Octets* o)
{
    compressor->Final(o);
    return rc4->Update(o);
}

Security* CompressRc4Transform::Clone()
{
    CompressRc4Transform* t = Allocate<CompressRc4Transform>(type);
    // Both parts are cloned, since sharing either would mix the streams of two sessions.
    t->rc4 = static_cast<Rc4Transform*>(rc4->Clone());
    t->compressor = compressor->Clone();
    return t;
}

// Rc4DecompressTransform (type 6)

Rc4DecompressTransform* Rc4DecompressTransform::New()
{
    Rc4DecompressTransform* t = Allocate<Rc4DecompressTransform>(6);
    t->rc4 = Rc4Transform::New();
    t->decompressor = MppcDecompressor::New();
    return t;
}

void Rc4DecompressTransform::SetParameter(Octets* key)
{
    rc4->SetParameter(key);
}

// Undoes the two steps of CompressRc4Transform in reverse order. RC4 needs no block boundaries, so
// any split of the input can be decrypted at once, and the decompressor holds back whatever it
// cannot decode yet. An empty result is therefore normal.
Octets* Rc4DecompressTransform::Update(Octets* o)
{
    rc4->Update(o);
    return decompressor->Update(o);
}

Security* Rc4DecompressTransform::Clone()
{
    Rc4DecompressTransform* t = Allocate<Rc4DecompressTransform>(type);
    t->rc4 = static_cast<Rc4Transform*>(rc4->Clone());
    t->decompressor = decompressor->Clone();
    return t;
}

// DecompressTransform (type 7)

DecompressTransform* DecompressTransform::New()
{
    DecompressTransform* t = Allocate<DecompressTransform>(7);
    t->decompressor = MppcDecompressor::New();
    return t;
}

// For input that is compressed but not encrypted. SetParameter is not overridden here, so a key
// given to this transform has no effect.
Octets* DecompressTransform::Update(Octets* o)
{
    return decompressor->Update(o);
}

Security* DecompressTransform::Clone()
{
    DecompressTransform* t = Allocate<DecompressTransform>(type);
    t->decompressor = decompressor->Clone();
    return t;
}

namespace
{
// These definitions register the classes with the run time. The method strings must match those
// that the Call functions of Security pass to MethodOf; renaming one side alone breaks the
// dispatch.
tressel::ClassDef<MppcCompressor> s_MppcCompressor(kGameImage, "QNET", "MppcCompressor",
                                                   [](tressel::ClassBuilder<MppcCompressor>& c)
                                                   {
                                                       c.Method<&MppcCompressor::Update>("Update");
                                                       c.Method<&MppcCompressor::Final>("Final");
                                                       c.Method<&MppcCompressor::Clone>("Clone");
                                                   });

tressel::ClassDef<MppcDecompressor> s_MppcDecompressor(kGameImage, "QNET", "MppcDecompressor",
                                                       [](tressel::ClassBuilder<MppcDecompressor>& c)
                                                       {
                                                           c.Field("pending", &MppcDecompressor::pending);
                                                           c.Method<&MppcDecompressor::Update>("Update");
                                                           c.Method<&MppcDecompressor::Clone>("Clone");
                                                       });

tressel::ClassDef<Security> s_Security(
    kGameImage, "QNET", "Security",
    [](tressel::ClassBuilder<Security>& c)
    {
        c.Field("type", &Security::type);
        c.Virtual<&Security::SetParameter>("SetParameter");
        c.Virtual<static_cast<Octets* (Security::*)(Octets*)>(&Security::Update)>("Update");
        c.Virtual<static_cast<Octets* (Security::*)(Octets*)>(&Security::Final)>("Final");
        // Clone has no default, so it is declared by signature alone and every concrete transform
        // registers its own.
        c.Abstract<Security*()>("Clone");
        // Create is overloaded, so the casts choose which versions are registered. The one taking
        // a C string is left to native callers.
        c.Method<static_cast<Security* (*)(tressel::Object*)>(&Security::Create)>("Create");
        c.Method<static_cast<Security* (*)(int32_t)>(&Security::Create)>("Create");
    },
    tressel::kTypePublic | tressel::kTypeAbstract);

tressel::ClassDef<RandomTransform, Security> s_Random(kGameImage, "QNET", "RandomTransform",
                                                      [](tressel::ClassBuilder<RandomTransform>& c)
                                                      {
                                                          c.Virtual<&RandomTransform::Update>("Update");
                                                          c.Virtual<&RandomTransform::Clone>("Clone");
                                                      });

tressel::ClassDef<PassThroughTransform, Security> s_PassThrough(kGameImage, "QNET", "PassThroughTransform",
                                                                [](tressel::ClassBuilder<PassThroughTransform>& c)
                                                                { c.Virtual<&PassThroughTransform::Clone>("Clone"); });

tressel::ClassDef<Rc4Transform, Security> s_Rc4(kGameImage, "QNET", "Rc4Transform",
                                                [](tressel::ClassBuilder<Rc4Transform>& c)
                                                {
                                                    c.Virtual<&Rc4Transform::SetParameter>("SetParameter");
                                                    c.Virtual<&Rc4Transform::Update>("Update");
                                                    c.Virtual<&Rc4Transform::Clone>("Clone");
                                                });

tressel::ClassDef<MD5Hash, Security> s_MD5(kGameImage, "QNET", "MD5Hash",
                                           [](tressel::ClassBuilder<MD5Hash>& c)
                                           {
                                               c.Field("accumulated", &MD5Hash::accumulated);
                                               // SetParameter is left out, so a key passed to the
                                               // plain hash reaches the empty default.
                                               c.Virtual<&MD5Hash::Update>("Update");
                                               c.Virtual<&MD5Hash::Final>("Final");
                                               c.Virtual<&MD5Hash::Clone>("Clone");
                                               c.Method<&MD5Hash::Digest>("Digest");
                                           });

tressel::ClassDef<HmacMd5, Security> s_Hmac(kGameImage, "QNET", "HmacMd5",
                                            [](tressel::ClassBuilder<HmacMd5>& c)
                                            {
                                                c.Field("inner", &HmacMd5::inner);
                                                c.Virtual<&HmacMd5::SetParameter>("SetParameter");
                                                c.Virtual<&HmacMd5::Update>("Update");
                                                c.Virtual<&HmacMd5::Final>("Final");
                                                c.Virtual<&HmacMd5::Clone>("Clone");
                                            });

tressel::ClassDef<CompressRc4Transform, Security> s_CompressRc4(
    kGameImage, "QNET", "CompressRc4Transform",
    [](tressel::ClassBuilder<CompressRc4Transform>& c)
    {
        c.Field("rc4", &CompressRc4Transform::rc4);
        c.Field("compressor", &CompressRc4Transform::compressor);
        c.Virtual<&CompressRc4Transform::SetParameter>("SetParameter");
        // Final is not overridden for this class and the two decompressing ones: the inherited
        // version returns its argument as it is, so the last data must go through Update.
        c.Virtual<&CompressRc4Transform::Update>("Update");
        c.Virtual<&CompressRc4Transform::Clone>("Clone");
    });

tressel::ClassDef<Rc4DecompressTransform, Security> s_Rc4Decompress(
    kGameImage, "QNET", "Rc4DecompressTransform",
    [](tressel::ClassBuilder<Rc4DecompressTransform>& c)
    {
        c.Field("rc4", &Rc4DecompressTransform::rc4);
        c.Field("decompressor", &Rc4DecompressTransform::decompressor);
        c.Virtual<&Rc4DecompressTransform::SetParameter>("SetParameter");
        c.Virtual<&Rc4DecompressTransform::Update>("Update");
        c.Virtual<&Rc4DecompressTransform::Clone>("Clone");
    });

tressel::ClassDef<DecompressTransform, Security> s_Decompress(
    kGameImage, "QNET", "DecompressTransform",
    [](tressel::ClassBuilder<DecompressTransform>& c)
    {
        c.Field("decompressor", &DecompressTransform::decompressor);
        c.Virtual<&DecompressTransform::Update>("Update");
        c.Virtual<&DecompressTransform::Clone>("Clone");
    });
} // namespace
} // namespace Game::QNET
