#pragma once
// QNET.Common.Octets: the protocol client's growable byte buffer (a managed object).
// Every payload, socket buffer, key and digest of the client lives in one.
#include <cstdint>

#include "game/net/ManagedSupport.h"

namespace Game::QNET::Common
{
struct Octets : tressel::Object
{
    ByteArray* buffer;
    int32_t count;

    static constexpr int32_t DefaultSize = 128;
    // Capacities are powers of two from 16; 2^30 is the largest a 32-bit size can hold.
    static constexpr int32_t kMinCapacity = 16;
    static constexpr int32_t kMaxCapacity = 1 << 30;

    // Constructors, as run on an allocated object (.ctor) and as allocating factories.
    void Ctor();
    void Ctor(int32_t capacity);
    void Ctor(Octets* other);
    void Ctor(ByteArray* array);
    void Ctor(ByteArray* array, int32_t offset, int32_t length);
    void Ctor(Octets* other, int32_t offset, int32_t length);
    void Ctor(tressel::String* text);
    void Ctor(tressel::String* text, tressel::Encoding* encoding);
    // Adopts the array as storage, without a copy.
    void CtorAdopt(ByteArray* array, int32_t length);

    static Octets* New();
    static Octets* New(int32_t capacity);
    static Octets* New(Octets* other);
    static Octets* New(ByteArray* array);
    static Octets* New(ByteArray* array, int32_t offset, int32_t length);
    static Octets* New(const void* data, int32_t length);
    static Octets* Wrap(ByteArray* array, int32_t length);
    static Octets* Wrap(ByteArray* array);
    static Octets* FromString(tressel::String* text, tressel::String* encodingName);

    Octets* Reserve(int32_t n);
    Octets* Resize(int32_t n);
    Octets* Clear();
    Octets* Swap(Octets* other);
    Octets* PushByte(uint8_t b);
    Octets* Insert(int32_t pos, ByteArray* data, int32_t offset, int32_t length);
    Octets* Insert(int32_t pos, Octets* x, int32_t offset, int32_t length);
    Octets* Insert(int32_t pos, ByteArray* data);
    Octets* Insert(int32_t pos, Octets* x);
    Octets* Erase(int32_t from, int32_t to);
    Octets* Replace(ByteArray* source, int32_t offset, int32_t length);
    Octets* Replace(Octets* x);
    Octets* Replace(ByteArray* source);
    Octets* Replace(Octets* x, int32_t offset, int32_t length);

    int32_t get_size() { return count; }
    int32_t get_capacity() { return int32_t(tressel::ArrayLength(buffer)); }
    ByteArray* get_buffer() { return buffer; }
    ByteArray* ToArray();
    ByteArray* GetBytes();
    ByteArray* GetBytes(int32_t offset, int32_t length);
    uint8_t GetByte(int32_t pos);
    void SetByte(int32_t pos, uint8_t b);
    Octets* Clone();

    tressel::String* ToString();
    tressel::String* GetString();
    tressel::String* GetString(int32_t offset, int32_t length);
    tressel::String* GetString(int32_t offset, int32_t length, tressel::Encoding* encoding);
    tressel::String* GetString(tressel::Encoding* encoding);
    tressel::String* GetString(int32_t offset, int32_t length, tressel::String* encodingName);
    tressel::String* GetString(tressel::String* encodingName);
    tressel::String* GetUnicodeString();
    void SetString(tressel::String* text);
    void SetUnicodeString(tressel::String* text);
    static void SetEncoding(tressel::String* name);
    static tressel::Encoding* GetTextEncoding();
    void Dump();

    int32_t CompareTo(Octets* other);
    int32_t CompareTo(tressel::Object* other);
    bool Equals(tressel::Object* other);
    int32_t GetHashCode();

    // Raw view of the used bytes, for native callers.
    uint8_t* Data() { return buffer ? buffer->Items() : nullptr; }
};
} // namespace Game::QNET::Common
