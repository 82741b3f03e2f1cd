/*
 * Turns a line-based text into a Mesh in two steps: ParseText fills and checks a plain TextMesh,
 * then BuildMesh copies it over, so a text that fails to parse leaves the Mesh untouched. The
 * order of lines matters: a channel line changes the last vertex, an index line the last sub-mesh
 * and an offset line the last frame of the last shape. Indices are compared with the vertex count
 * only after the whole file is read, so they may precede their vertices. Errors pass through Fail,
 * which uses file-level state that serves one build at a time.
 */
#include "tools/mesh/MeshText.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Meshes/Mesh.h"
#include "base/FormatString.h"

namespace mesh_text
{
namespace
{
// Borrowed from the caller of BuildMeshFromText for the length of that call; while it is null,
// Fail drops its message.
std::string* g_Error = nullptr;

// The initial values are what a vertex keeps when only other vertices name a channel: with two
// vertices and one "c" line, the other vertex is opaque white.
struct TextVertex
{
    float position[3] = {};
    float normal[3] = {};
    float uv[2] = {};
    float uv2[2] = {};
    uint8_t color[4] = {255, 255, 255, 255};
    float tangent[4] = {};
    BoneInfluence skin;
};

struct TextSubMesh
{
    int topology = kTopologyTriangles;
    std::vector<uint16_t> indices;
};

struct TextFrame
{
    float fullWeight = 100.0f;
    std::vector<BlendShapeVertex> offsets;
    bool hasNormals = false;
};

struct TextShape
{
    std::string name;
    std::vector<TextFrame> frames;
};

// The channel mask and the skinned flag belong to the whole mesh, so one line on one vertex
// switches the data on for all of them.
struct TextMesh
{
    std::string name;
    int compression = 0;
    bool readable = true, keepVertices = false, keepIndices = false;
    int usage = 0;
    uint32_t channels = 0;
    bool skinned = false;
    std::vector<TextVertex> vertices;
    std::vector<TextSubMesh> subMeshes;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint32_t> boneNameHashes;
    std::vector<TextShape> shapes;
};

// Zero means that no line is to blame, and Fail then leaves out the "line N: " prefix.
int g_Line = 0;

// Returns false in every case, so that a caller can report and leave in one return statement.
bool Fail(const std::string& message)
{
    if (g_Error != nullptr)
        *g_Error = (g_Line > 0 ? FormatString("line %d: ", g_Line) : std::string()) + message;
    return false;
}

// Succeeds only if the line holds exactly count numbers. The last read looks for one word too
// many, so "v 1 2 3 4" is refused, and so is a comment after the numbers.
bool ReadNumbers(std::istringstream& in, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        if (!(in >> out[i]))
            return false;
    std::string extra;
    return !(in >> extra);
}

// Bitwise CRC-32 with the reflected polynomial, the same checksum as zlib's crc32. An empty name
// gives 0.
uint32_t CrcOfName(const std::string& name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : name)
    {
        crc ^= ch;
        // The subtraction makes a mask from the low bit: 1 becomes 0xFFFFFFFF and applies the
        // polynomial, 0 becomes 0 and leaves a plain shift.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool ParseText(const std::string& path, TextMesh& mesh)
{
    std::ifstream file(path);
    if (!file)
        return Fail("cannot read " + path);
    static const std::map<std::string, int> kTopologies = {{"triangles", kTopologyTriangles}, {"strip", kTopologyTriangleStrip},
                                                           {"quads", kTopologyQuads},         {"lines", kTopologyLines},
                                                           {"linestrip", kTopologyLineStrip}, {"points", kTopologyPoints}};
    std::string line;
    g_Line = 0;
    while (std::getline(file, line))
    {
        ++g_Line;
        std::istringstream in(line);
        std::string key;
        if (!(in >> key) || key[0] == '#')
            continue;
        const bool needVertex = key == "n" || key == "uv" || key == "uv2" || key == "c" || key == "t" || key == "skin";
        // This guard is what lets the channel branches below use last without a null test.
        if (needVertex && mesh.vertices.empty())
            return Fail(key + " before the first vertex");
        // Fetched anew for each line, because adding a vertex can move the vector's storage.
        TextVertex* last = mesh.vertices.empty() ? nullptr : &mesh.vertices.back();
        if (key == "name")
        {
            // Takes the rest of the line, so a mesh name may contain spaces, unlike a shape name,
            // which ends at the first one.
            std::getline(in >> std::ws, mesh.name);
        }
        else if (key == "compression" || key == "readable" || key == "keep-vertices" || key == "keep-indices" || key == "usage")
        {
            int value = 0;
            if (!(in >> value))
                return Fail(key + " needs a number");
            if (key == "compression" && (value < 0 || value > 3))
                return Fail("compression must be 0 to 3");
            if (key == "compression")
                mesh.compression = value;
            else if (key == "readable")
                mesh.readable = value != 0;
            else if (key == "keep-vertices")
                mesh.keepVertices = value != 0;
            else if (key == "keep-indices")
                mesh.keepIndices = value != 0;
            else
                mesh.usage = value;
        }
        else if (key == "v")
        {
            // The highest vertex index is therefore 65534, which a 16-bit index can always hold.
            if (mesh.vertices.size() >= 65535)
                return Fail("more than 65535 vertices");
            TextVertex vertex;
            if (!ReadNumbers(in, vertex.position, 3))
                return Fail("v needs x y z");
            mesh.vertices.push_back(vertex);
            mesh.channels |= kVertexMaskVertex;
        }
        else if (key == "n")
        {
            if (!ReadNumbers(in, last->normal, 3))
                return Fail("n needs x y z");
            mesh.channels |= kVertexMaskNormal;
        }
        else if (key == "uv" || key == "uv2")
        {
            if (!ReadNumbers(in, key == "uv" ? last->uv : last->uv2, 2))
                return Fail(key + " needs u v");
            mesh.channels |= key == "uv" ? kVertexMaskTexCoord0 : kVertexMaskTexCoord1;
        }
        else if (key == "c")
        {
            float rgba[4];
            if (!ReadNumbers(in, rgba, 4))
                return Fail("c needs r g b a");
            for (int k = 0; k < 4; ++k)
            {
                // Tested before the cast, since a float outside the byte's range has no defined
                // conversion. Fractions are cut off: 127.9 is stored as 127.
                if (rgba[k] < 0 || rgba[k] > 255)
                    return Fail("colour bytes are 0 to 255");
                last->color[k] = static_cast<uint8_t>(rgba[k]);
            }
            mesh.channels |= kVertexMaskColor;
        }
        else if (key == "t")
        {
            if (!ReadNumbers(in, last->tangent, 4))
                return Fail("t needs x y z w");
            mesh.channels |= kVertexMaskTangent;
        }
        else if (key == "skin")
        {
            // Doubles hold every 32-bit bone index exactly; a float would turn 16777217 into
            // 16777216.
            double pairs[8] = {};
            int count = 0;
            while (count < 8 && (in >> pairs[count]))
                ++count;
            std::string extra;
            // The failed read that ended the loop must be cleared before looking for a leftover
            // word. "skin 0.5 2" then finds none and passes, while "skin 0.5 2 tail" finds "tail"
            // and is refused.
            if (count == 0 || count % 2 != 0 || (in.clear(), in >> extra))
                return Fail("skin needs one to four weight and bone pairs");
            for (int k = 0; k < count / 2; ++k)
            {
                // Converted only when it fits: a bone index out of range would give no defined value.
                const double bone = pairs[2 * k + 1];
                if (!(bone >= 0 && bone <= 2147483647.0) || bone != std::floor(bone))
                    return Fail(FormatString("skin bone index %g is not a whole number from 0 to 2147483647", bone));
                const double weight = pairs[2 * k];
                // The negated form also refuses a value that is not a number, because every
                // comparison with it is false. Weights are kept as given and are not scaled to a
                // sum of 1.
                if (!(std::fabs(weight) <= std::numeric_limits<float>::max()))
                    return Fail(FormatString("skin weight %g does not fit a float", weight));
                last->skin.weight[k] = static_cast<float>(weight);
                last->skin.boneIndex[k] = static_cast<int32_t>(bone);
            }
            mesh.skinned = true;
        }
        else if (key == "bindpose")
        {
            float values[16];
            if (!ReadNumbers(in, values, 16))
                return Fail("bindpose needs 16 numbers");
            Matrix4x4f pose;
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    pose.Get(row, column) = values[row * 4 + column];
            mesh.bindPoses.push_back(pose);
        }
        else if (key == "bonehash")
        {
            // A bone's path below the skeleton root, as an Animator without bone transforms
            // finds it (the path's CRC-32).
            std::string path;
            in >> path;
            if (path.empty())
                return Fail("bonehash needs a bone path");
            mesh.boneNameHashes.push_back(static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size()))));
        }
        else if (key == "submesh")
        {
            std::string topology;
            in >> topology;
            auto found = kTopologies.find(topology);
            if (found == kTopologies.end())
                return Fail("unknown topology " + topology);
            TextSubMesh subMesh;
            subMesh.topology = found->second;
            mesh.subMeshes.push_back(subMesh);
        }
        else if (key == "i")
        {
            // Indices given before any "submesh" line start a triangle list of their own.
            if (mesh.subMeshes.empty())
                mesh.subMeshes.push_back(TextSubMesh());
            long value;
            while (in >> value)
            {
                if (value < 0 || value > 65535)
                    return Fail("indices are 0 to 65535");
                mesh.subMeshes.back().indices.push_back(static_cast<uint16_t>(value));
            }
            // Running out of line sets the end flag, whereas a bad word stops the loop early: "i 0
            // 1.5" reads 0 and 1, then stops at ".5".
            if (!in.eof())
                return Fail("i takes whole numbers");
        }
        else if (key == "shape")
        {
            TextShape shape;
            TextFrame frame;
            if (!(in >> shape.name >> frame.fullWeight))
                return Fail("shape needs a name and a full weight");
            // Each shape starts with one frame, so the "d" branch can take frames.back() without a
            // test.
            shape.frames.push_back(frame);
            mesh.shapes.push_back(shape);
        }
        else if (key == "frame")
        {
            TextFrame frame;
            if (mesh.shapes.empty() || !(in >> frame.fullWeight))
                return Fail("frame needs a shape before it and a full weight");
            mesh.shapes.back().frames.push_back(frame);
        }
        else if (key == "d")
        {
            if (mesh.shapes.empty())
                return Fail("d before the first shape");
            long index;
            float values[6] = {};
            int count = 0;
            if (!(in >> index))
                return Fail("d needs a vertex");
            while (count < 6 && (in >> values[count]))
                ++count;
            // With three numbers the normal offset stays zero.
            if (count != 3 && count != 6)
                return Fail("d needs an offset and maybe a normal offset");
            BlendShapeVertex offset;
            // A negative number wraps to a large one, -1 to 4294967295, and the range check after
            // the loop refuses it.
            offset.index = static_cast<uint32_t>(index);
            offset.vertex = Vector3f(values[0], values[1], values[2]);
            offset.normal = Vector3f(values[3], values[4], values[5]);
            TextFrame& frame = mesh.shapes.back().frames.back();
            // One line with six numbers marks the whole frame as having normals; its shorter lines
            // then count as zero normal offsets.
            frame.hasNormals = frame.hasNormals || count == 6;
            frame.offsets.push_back(offset);
        }
        else
            return Fail("unknown line " + key);
    }
    // getline stops the same way at the end of the file and on a read error; only the bad flag
    // tells them apart.
    if (file.bad())
        return Fail("cannot read " + path + " to its end");
    // A text cut back to its comments would give an empty mesh that looks built.
    const int lastLine = g_Line;
    // The checks below and all of BuildMesh concern the whole text, so their messages must not
    // carry the last line's number.
    g_Line = 0;
    if (mesh.vertices.empty())
        return Fail(path + " ends at line " + std::to_string(lastLine) + " without a vertex");
    for (const TextSubMesh& subMesh : mesh.subMeshes)
        for (uint16_t index : subMesh.indices)
            if (index >= mesh.vertices.size())
                return Fail(FormatString("index %u is past the %zu vertices", index, mesh.vertices.size()));
    for (const TextShape& shape : mesh.shapes)
        for (const TextFrame& frame : shape.frames)
            for (const BlendShapeVertex& offset : frame.offsets)
                if (offset.index >= mesh.vertices.size())
                    return Fail(FormatString("shape %s names vertex %u past the vertices", shape.name.c_str(), offset.index));
    return true;
}

// Expects an empty mesh and a TextMesh that ParseText accepted, as it does not check indices
// again. If it fails, the mesh is left partly filled.
bool BuildMesh(const TextMesh& text, Mesh& mesh)
{
    mesh.SetName(text.name.c_str());
    const uint32_t n = static_cast<uint32_t>(text.vertices.size());
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (const TextShape& shape : text.shapes)
    {
        MeshBlendShapeChannel channel;
        channel.name = shape.name;
        channel.nameHash = CrcOfName(shape.name);
        // Frames of all shapes share one list, and so do their offsets. If shape A has frames of 3
        // and 5 offsets and shape B has one frame, A starts at frame 0 with count 2 and B at frame
        // 2, and the frames' first offsets are 0, 3 and 8.
        channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
        channel.frameCount = static_cast<int32_t>(shape.frames.size());
        for (const TextFrame& frame : shape.frames)
        {
            MeshBlendShape record;
            // Read before the offsets are appended below, so it points at this frame's first one.
            record.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
            record.vertexCount = static_cast<uint32_t>(frame.offsets.size());
            record.hasNormals = frame.hasNormals;
            shapes.shapes.push_back(record);
            shapes.fullWeights.push_back(frame.fullWeight);
            shapes.vertices.insert(shapes.vertices.end(), frame.offsets.begin(), frame.offsets.end());
        }
        shapes.channels.push_back(channel);
    }
    if (text.skinned)
    {
        std::vector<BoneInfluence> skin;
        // Adds an entry for every vertex, with or without a "skin" line, so that entry i belongs
        // to vertex i.
        for (const TextVertex& v : text.vertices)
            skin.push_back(v.skin);
        mesh.GetSkin() = skin;
    }
    // Has to come before the loop, which writes into the channels that this mask asks for.
    mesh.ResizeVerticesDefault(n, text.channels);
    VertexData& vd = mesh.GetVertexData();
    for (uint32_t i = 0; i < n; ++i)
    {
        const TextVertex& v = text.vertices[i];
        // Needs no channel test: ParseText refuses a text without vertices, and each "v" line sets
        // the position bit.
        vd.GetChannelIterator<Vector3f>(kVertexChannelVertex)[i] = Vector3f(v.position[0], v.position[1], v.position[2]);
        if (vd.HasChannel(kVertexChannelNormal))
            vd.GetChannelIterator<Vector3f>(kVertexChannelNormal)[i] = Vector3f(v.normal[0], v.normal[1], v.normal[2]);
        if (vd.HasChannel(kVertexChannelTexCoord0))
            vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord0)[i] = Vector2f(v.uv[0], v.uv[1]);
        if (vd.HasChannel(kVertexChannelTexCoord1))
            vd.GetChannelIterator<Vector2f>(kVertexChannelTexCoord1)[i] = Vector2f(v.uv2[0], v.uv2[1]);
        if (vd.HasChannel(kVertexChannelColor))
            memcpy(&vd.GetChannelIterator<ColorRGBA32>(kVertexChannelColor)[i], v.color, 4);
        if (vd.HasChannel(kVertexChannelTangent))
            vd.GetChannelIterator<Vector4f>(kVertexChannelTangent)[i] =
                Vector4f{v.tangent[0], v.tangent[1], v.tangent[2], v.tangent[3]};
    }
    mesh.GetBindPose() = text.bindPoses;
    mesh.m_BoneNameHashes = text.boneNameHashes;
    // A text without sub-meshes still gives the mesh one, to which no indices are assigned.
    const int subMeshCount = text.subMeshes.empty() ? 1 : static_cast<int>(text.subMeshes.size());
    mesh.SetSubMeshCount(subMeshCount, false);
    for (size_t s = 0; s < text.subMeshes.size(); ++s)
    {
        const TextSubMesh& subMesh = text.subMeshes[s];
        if (!mesh.SetSubMeshIndices(subMesh.indices.data(), static_cast<uint32_t>(subMesh.indices.size()),
                                    static_cast<int>(s), subMesh.topology, kIndices16Bit))
            return Fail(FormatString("sub-mesh %zu was refused", s));
    }
    // Runs once the positions and the sub-mesh indices are in place.
    mesh.RecalculateBounds();
    // Fits the byte because the parser allows 0 to 3. Only the level is recorded here; the data is
    // not compressed in this function.
    mesh.m_MeshCompression = static_cast<uint8_t>(text.compression);
    mesh.m_IsReadable = text.readable;
    mesh.m_KeepVertices = text.keepVertices;
    mesh.m_KeepIndices = text.keepIndices;
    mesh.m_MeshUsageFlags = text.usage;
    return true;
}

} // namespace

bool BuildMeshFromText(const std::string& path, Mesh& mesh, std::string& error)
{
    g_Error = &error;
    TextMesh text;
    // BuildMesh runs only if parsing succeeded. On success the error string is left as the caller
    // passed it.
    const bool ok = ParseText(path, text) && BuildMesh(text, mesh);
    // Cleared so that no pointer to the caller's string outlives the call.
    g_Error = nullptr;
    return ok;
}
} // namespace mesh_text
