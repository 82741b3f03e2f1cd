#pragma once
// Shader and material property names interned to 32-bit indices, so that property sheets,
// programs and animation bindings compare integers. Built-in renderer parameters carry their
// kind in the top two bits (01 vector, 10 matrix, 11 texture) and their table number below.
// Not thread-safe: names are initialised on the main thread; indices may be read anywhere.
#include <cstdint>

// The standard CRC-32 (IEEE 802.3) of the text's bytes, masked to its low 28 bits.
uint32_t Crc32OfString(const char* text);

struct FastPropertyName
{
    enum : uint32_t
    {
        kTagMask = 0xC0000000u,
        kInternedTag = 0x00000000u,
        kBuiltinVectorTag = 0x40000000u,
        kBuiltinMatrixTag = 0x80000000u,
        kBuiltinTextureTag = 0xC0000000u,
        kNumberMask = 0x3FFFFFFFu,
    };

    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // The name is copied; the caller's text need not live on.
    void Init(const char* name);
    // "<noninit>" when the index names nothing.
    const char* GetName() const;
    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & kTagMask) != kInternedTag; }

    // The index of an interned name whose Crc32OfString is the hash (the last in name order wins), or -1.
    static int32_t FindByHash(uint32_t hash);
    // Frees the interned names and the built-in lookups; later names continue the running count.
    static void Cleanup();

    friend bool operator==(const FastPropertyName& a, const FastPropertyName& b) { return a.index == b.index; }
    friend bool operator!=(const FastPropertyName& a, const FastPropertyName& b) { return a.index != b.index; }
    friend bool operator<(const FastPropertyName& a, const FastPropertyName& b) { return a.index < b.index; }
};
