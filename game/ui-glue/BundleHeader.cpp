#include "game/ui-glue/BundleHeader.h"

#include <cstring>

namespace Game
{
namespace
{
class HeaderReader
{
public:
    HeaderReader(const uint8_t* data, size_t length) : m_Data(data), m_Length(length) {}
    size_t Position() const { return m_Position; }
    size_t Left() const { return m_Length - m_Position; }

    bool Int32(int32_t& out)
    {
        if (Left() < 4)
            return Fail("truncated integer");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_Data[m_Position + i]) << (8 * i);
        m_Position += 4;
        out = static_cast<int32_t>(v);
        return true;
    }
    bool Int16(int16_t& out)
    {
        if (Left() < 2)
            return Fail("truncated integer");
        out = static_cast<int16_t>(m_Data[m_Position] | (m_Data[m_Position + 1] << 8));
        m_Position += 2;
        return true;
    }
    // A count, each item taking at least `minItemBytes` of what is left.
    bool Count(int32_t& out, size_t minItemBytes, const char* what)
    {
        if (!Int32(out))
            return false;
        if (out < 0 || static_cast<size_t>(out) > Left() / minItemBytes)
            return Fail(std::string("bad ") + what + " count " + std::to_string(out));
        return true;
    }
    bool String(std::string& out)
    {
        uint32_t length = 0;
        for (int shift = 0;; shift += 7)
        {
            if (shift > 28 || Left() < 1)
                return Fail("bad string length");
            const uint8_t b = m_Data[m_Position++];
            length |= static_cast<uint32_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        if (length > Left())
            return Fail("string longer than the record");
        out.assign(reinterpret_cast<const char*>(m_Data + m_Position), length);
        m_Position += length;
        return true;
    }
    bool Fail(const std::string& text)
    {
        if (error.empty())
            error = text;
        return false;
    }
    std::string error;

private:
    const uint8_t* m_Data;
    size_t m_Length;
    size_t m_Position = 0;
};

void PutInt32(std::vector<uint8_t>& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutInt16(std::vector<uint8_t>& out, int16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xff));
}
void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    uint32_t n = static_cast<uint32_t>(s.size());
    do
    {
        uint8_t b = n & 0x7f;
        n >>= 7;
        out.push_back(static_cast<uint8_t>(b | (n ? 0x80 : 0)));
    } while (n);
    out.insert(out.end(), s.begin(), s.end());
}
} // namespace

bool BundleHeader::Read(const uint8_t* data, size_t length, size_t& consumed, std::string& error)
{
    *this = BundleHeader();
    consumed = 0;
    HeaderReader r(data ? data : reinterpret_cast<const uint8_t*>(""), data ? length : 0);
    BundleHeader h;
    bool ok = r.Int32(h.version) && r.Int32(h.kind) && r.Int32(h.flags);
    int32_t count = 0;
    // A pair takes at least two length bytes; counts of records at least their own counts.
    ok = ok && r.Count(count, 2, "dependency");
    for (int32_t i = 0; ok && i < count; ++i)
    {
        Dependency d;
        ok = r.String(d.property) && r.String(d.bundle);
        h.dependencies.push_back(std::move(d));
    }
    if (ok && h.version >= 2)
    {
        // No records when the count is 0 or less.
        int32_t records = 0;
        ok = r.Int32(records);
        if (ok && records > 0 && static_cast<size_t>(records) > r.Left() / 8)
            ok = r.Fail("bad binding record count " + std::to_string(records));
        for (int32_t i = 0; ok && i < records; ++i)
        {
            BindingRecord record;
            int32_t pathCount = 0, rendererCount = 0;
            ok = r.Count(pathCount, 2, "path");
            for (int32_t p = 0; ok && p < pathCount; ++p)
            {
                int16_t index = 0;
                ok = r.Int16(index);
                record.path.push_back(index);
            }
            ok = ok && r.Count(rendererCount, 6, "renderer");
            for (int32_t e = 0; ok && e < rendererCount; ++e)
            {
                RendererEntry renderer;
                int32_t materialCount = 0;
                ok = r.Int16(renderer.rendererIndex) &&
                     r.Count(materialCount, h.version >= 3 ? 8 : 6, "material");
                for (int32_t m = 0; ok && m < materialCount; ++m)
                {
                    MaterialEntry material;
                    int32_t textureCount = 0;
                    // The second value is stored from version 3 on.
                    ok = r.Int16(material.materialIndex) && (h.version < 3 || r.Int16(material.shaderIndex)) &&
                         r.Count(textureCount, 3, "texture binding");
                    for (int32_t t = 0; ok && t < textureCount; ++t)
                    {
                        TextureBinding binding;
                        ok = r.String(binding.property) && r.Int16(binding.dependencyIndex);
                        material.textures.push_back(std::move(binding));
                    }
                    renderer.materials.push_back(std::move(material));
                }
                record.renderers.push_back(std::move(renderer));
            }
            h.bindings.push_back(std::move(record));
        }
    }
    if (!ok)
    {
        error = "damaged bundle header: " + r.error;
        return false;
    }
    *this = std::move(h);
    consumed = r.Position();
    return true;
}

std::vector<uint8_t> BundleHeader::Write() const
{
    std::vector<uint8_t> out;
    PutInt32(out, kWriteVersion);
    PutInt32(out, kind);
    PutInt32(out, flags);
    PutInt32(out, static_cast<int32_t>(dependencies.size()));
    for (const Dependency& d : dependencies)
    {
        PutString(out, d.property);
        PutString(out, d.bundle);
    }
    {
        PutInt32(out, static_cast<int32_t>(bindings.size()));
        for (const BindingRecord& record : bindings)
        {
            PutInt32(out, static_cast<int32_t>(record.path.size()));
            for (int16_t index : record.path)
                PutInt16(out, index);
            PutInt32(out, static_cast<int32_t>(record.renderers.size()));
            for (const RendererEntry& renderer : record.renderers)
            {
                PutInt16(out, renderer.rendererIndex);
                PutInt32(out, static_cast<int32_t>(renderer.materials.size()));
                for (const MaterialEntry& material : renderer.materials)
                {
                    PutInt16(out, material.materialIndex);
                    PutInt16(out, material.shaderIndex);
                    PutInt32(out, static_cast<int32_t>(material.textures.size()));
                    for (const TextureBinding& t : material.textures)
                    {
                        PutString(out, t.property);
                        PutInt16(out, t.dependencyIndex);
                    }
                }
            }
        }
    }
    return out;
}
} // namespace Game
