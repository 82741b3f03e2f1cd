#pragma once
// The serialised colour gradient: up to eight colour keys and eight alpha keys sharing one
// array of RGBA bytes, times on a 0..65535 scale, and its conversion into the merged key
// table that per-particle colour evaluation reads.
#include <cstddef>
#include <cstdint>

struct GradientEvaluationCache
{
    enum { kMaxKeys = 16 };
    uint8_t colors[kMaxKeys][4];        // R, G, B, A of each merged key
    uint32_t times[kMaxKeys];           // 0..65535
    uint32_t reciprocals[kMaxKeys - 1]; // 2^24 / segment length + 1, for each key after the first
    int32_t count;
};

class Gradient
{
public:
    enum { kMaxKeys = 8 };

    struct ColorRGBA32
    {
        uint8_t r, g, b, a;
    };

    ColorRGBA32 m_Keys[kMaxKeys];   // colour keys use R, G, B; alpha keys A of the same slot
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    Gradient() { Construct(); }
    // Two white opaque keys at 0 and 65535 for colour and for alpha.
    void Construct();

    void BuildEvaluationCache(GradientEvaluationCache& cache) const;

    // Binary form: 8 colours as 32-bit words, the 16 times, the two counts, aligned to 4.
    // Writer needs Write(source, size) and Align(); Reader needs Read(destination, size) and Align().
    template <class Writer>
    void TransferWrite(Writer& writer) const;
    template <class Reader>
    void TransferRead(Reader& reader);
    // Builder needs BeginField(name, type name, data, meta flags), SetByteSize(size),
    // SetVersion(version), EndField() and Align().
    template <class Builder>
    void TransferTypeTree(Builder& builder);

    // Repairs what a stored gradient may hold: fewer than two keys of a kind, or more than eight.
    void FixUpAfterRead();
};

template <class Writer>
void Gradient::TransferWrite(Writer& writer) const
{
    for (int i = 0; i < kMaxKeys; ++i)
        writer.Write(&m_Keys[i], 4);
    writer.Write(m_ColorTimes, sizeof(m_ColorTimes));
    writer.Write(m_AlphaTimes, sizeof(m_AlphaTimes));
    writer.Write(&m_NumColorKeys, 1);
    writer.Write(&m_NumAlphaKeys, 1);
    writer.Align();
}

template <class Reader>
void Gradient::TransferRead(Reader& reader)
{
    for (int i = 0; i < kMaxKeys; ++i)
        reader.Read(&m_Keys[i], 4);
    reader.Read(m_ColorTimes, sizeof(m_ColorTimes));
    reader.Read(m_AlphaTimes, sizeof(m_AlphaTimes));
    reader.Read(&m_NumColorKeys, 1);
    reader.Read(&m_NumAlphaKeys, 1);
    reader.Align();
    FixUpAfterRead();
}

template <class Builder>
void Gradient::TransferTypeTree(Builder& builder)
{
    static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                          "atime4", "atime5", "atime6", "atime7"};
    const uint32_t meta = 1;
    for (int i = 0; i < kMaxKeys; ++i)
    {
        builder.BeginField(kKeyNames[i], "ColorRGBA", &m_Keys[i], meta);
        builder.SetVersion(2);
        builder.BeginField("rgba", "unsigned int", &m_Keys[i], 0);
        builder.SetByteSize(4);
        builder.EndField();
        builder.EndField();
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        builder.BeginField(kColorTimeNames[i], "UInt16", &m_ColorTimes[i], meta);
        builder.SetByteSize(2);
        builder.EndField();
    }
    for (int i = 0; i < kMaxKeys; ++i)
    {
        builder.BeginField(kAlphaTimeNames[i], "UInt16", &m_AlphaTimes[i], meta);
        builder.SetByteSize(2);
        builder.EndField();
    }
    builder.BeginField("m_NumColorKeys", "UInt8", &m_NumColorKeys, meta);
    builder.SetByteSize(1);
    builder.EndField();
    builder.BeginField("m_NumAlphaKeys", "UInt8", &m_NumAlphaKeys, meta);
    builder.SetByteSize(1);
    builder.EndField();
    builder.Align();
}
