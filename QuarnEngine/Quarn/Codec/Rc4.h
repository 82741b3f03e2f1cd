#pragma once
// RC4 stream cipher state and operations over raw bytes.
#include <cstddef>
#include <cstdint>

namespace QNET::Codec
{
struct Rc4State
{
    uint8_t s[256];
    uint8_t i;
    uint8_t j;
};

// Key schedule; i and j start at 0 and no keystream is dropped. An empty key
// schedules as the one-byte key 0, so the state is always defined.
void Rc4SetKey(Rc4State& state, const uint8_t* key, size_t keyLength);
// XORs the keystream into the bytes; the state carries over to the next call.
void Rc4Apply(Rc4State& state, uint8_t* data, size_t length);
} // namespace QNET::Codec
