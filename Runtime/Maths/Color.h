#pragma once
// Four-float colour (r, g, b, a) and its stored form: the four floats in that order.
#include <cstddef>

struct ColorRGBAf
{
    float r;
    float g;
    float b;
    float a;

    constexpr ColorRGBAf() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    // Writer needs Write(source, size); Reader needs Read(destination, size).
    template <class Writer>
    void TransferWrite(Writer& writer) const
    {
        writer.Write(&r, 4);
        writer.Write(&g, 4);
        writer.Write(&b, 4);
        writer.Write(&a, 4);
    }
    template <class Reader>
    void TransferRead(Reader& reader)
    {
        reader.Read(&r, 4);
        reader.Read(&g, 4);
        reader.Read(&b, 4);
        reader.Read(&a, 4);
    }
};

static_assert(sizeof(ColorRGBAf) == 16, "ColorRGBAf is four packed floats");
