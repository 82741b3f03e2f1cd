#pragma once
// The demo's tracker loop, made by the demo-data builder (AudioClip module=square) and by the
// tests that decode it.
#include <cstdint>
#include <cstring>
#include <vector>

namespace demodata
{
// Four channels ("M.K."), one looping square-wave sample, one pattern of a rising arpeggio.
inline std::vector<uint8_t> SquareModule()
{
    std::vector<uint8_t> mod(1084, 0);
    std::memcpy(mod.data(), "demo loop", 9);
    const uint16_t words = 16;
    uint8_t* sample = mod.data() + 20;
    std::memcpy(sample, "square", 6);
    sample[22] = static_cast<uint8_t>(words >> 8);
    sample[23] = static_cast<uint8_t>(words);
    sample[25] = 48; // volume
    sample[28] = static_cast<uint8_t>(words >> 8);
    sample[29] = static_cast<uint8_t>(words);
    mod[950] = 1;   // one order
    mod[951] = 127; // restart byte
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    const uint16_t periods[4] = {428, 339, 285, 214}; // C, E, G, C
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    for (int row = 0; row < 64; row += 4)
    {
        uint8_t* note = pattern.data() + row * 16;
        const uint16_t period = periods[(row / 4) % 4];
        note[0] = static_cast<uint8_t>(period >> 8);
        note[1] = static_cast<uint8_t>(period);
        note[2] = 0x10; // sample 1
    }
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < words * 2; ++i)
        mod.push_back(static_cast<uint8_t>(i < words ? 0x50 : 0xB0));
    return mod;
}
} // namespace demodata
