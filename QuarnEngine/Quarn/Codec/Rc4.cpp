#include "QuarnEngine/Quarn/Codec/Rc4.h"

#include <utility>

namespace QNET::Codec
{
void Rc4SetKey(Rc4State& state, const uint8_t* key, size_t keyLength)
{
    static const uint8_t kZeroKey = 0;
    if (keyLength == 0)
    {
        key = &kZeroKey;
        keyLength = 1;
    }
    for (int k = 0; k < 256; ++k)
        state.s[k] = uint8_t(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k)
    {
        j = uint8_t(j + state.s[k] + key[size_t(k) % keyLength]);
        std::swap(state.s[k], state.s[j]);
    }
    state.i = state.j = 0;
}

void Rc4Apply(Rc4State& state, uint8_t* data, size_t length)
{
    uint8_t i = state.i, j = state.j;
    uint8_t* s = state.s;
    for (size_t k = 0; k < length; ++k)
    {
        i = uint8_t(i + 1);
        j = uint8_t(j + s[i]);
        std::swap(s[i], s[j]);
        data[k] ^= s[uint8_t(s[i] + s[j])];
    }
    state.i = i;
    state.j = j;
}
} // namespace QNET::Codec
