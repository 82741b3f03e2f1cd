// movra-mesh: writes Mesh records from a small text form, prints a record field by field and
// rewrites a record plain or compressed.
//
// Usage:
//   movra-mesh build <text> <record>               text form -> record
//   movra-mesh dump <record>                       prints the record
//   movra-mesh rewrite <record> <out> [--level N]  N 0: plain; 1 to 3: compressed at that level
//
// Text form (blank lines and lines starting with "#" are ignored):
//   name <text>                       the mesh's name
//   compression <0-3>                 stored compression level
//   readable <0|1>, keep-vertices <0|1>, keep-indices <0|1>, usage <flags>
//   v <x> <y> <z>                     starts a vertex with its position; the lines below set
//   n <x> <y> <z>                     channels of the last vertex; a channel given for one
//   uv <u> <v>, uv2 <u> <v>           vertex is given to all (defaults where missing)
//   c <r> <g> <b> <a>                 colour bytes
//   t <x> <y> <z> <w>                 tangent
//   skin <w0> <b0> [<w1> <b1> ...]    the last vertex's bone weights and indices (up to four)
//   bindpose <16 numbers>             a bind pose, row by row
//   bonehash <path>                   a bone's path below the skeleton root, in bone order
//   submesh <triangles|strip|quads|lines|linestrip|points>   starts a sub-mesh
//   i <index> ...                     indices of the current sub-mesh
//   shape <name> <full weight>        starts a blend shape channel of one frame
//   frame <full weight>               adds a frame to the current channel
//   d <vertex> <dx> <dy> <dz> [<nx> <ny> <nz>]   an offset of the current frame
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassSystemStart.h"
#include "tools/ObjectRecordFile.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "tools/mesh/MeshText.h"
#include "tools/ToolCommandLine.h"

namespace
{
bool Fail(const std::string& message)
{
    fprintf(stderr, "movra-mesh: %s\n", message.c_str());
    return false;
}

bool WriteRecord(Mesh& mesh, const std::string& path)
{
    return WriteObjectRecordFile(mesh, path) ? true : Fail("cannot write " + path);
}

bool ReadRecord(const std::string& path, Mesh& mesh)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Fail("cannot read " + path);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    RecordMessages::BeginRecord();
    MemoryCacheReader source(bytes.data(), bytes.size(), path);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    mesh.VirtualRead(transfer);
    const bool inside = !transfer.GetReader().IsOutOfRange();
    const size_t end = transfer.GetReader().GetPosition();
    transfer.GetReader().End();
    RecordMessages::EndRecord();
    if (!inside || RecordMessages::Count() != 0)
        return Fail(path + " is not a sound mesh record" + RecordMessages::Reason());
    if (end != bytes.size())
        return Fail(FormatString("%s has %zu bytes after the record", path.c_str(), bytes.size() - end));
    return true;
}

const char* TopologyName(int topology)
{
    static const char* const kNames[] = {"triangles", "strip", "quads", "lines", "linestrip", "points"};
    return topology >= 0 && topology <= 5 ? kNames[topology] : "unknown";
}

void Dump(Mesh& mesh)
{
    static const char* const kChannelNames[] = {"vertex", "normal", "color", "uv", "uv2", "tangent"};
    static const char* const kFormatNames[] = {"float", "half", "color", "byte"};
    const VertexData& vd = mesh.GetVertexData();
    printf("name: %s\n", mesh.GetName());
    printf("compression: %d\nstream compression: %d\nreadable: %d\nkeep vertices: %d\nkeep indices: %d\nusage flags: %d\n",
           mesh.m_MeshCompression, mesh.m_StreamCompression, mesh.m_IsReadable, mesh.m_KeepVertices, mesh.m_KeepIndices,
           mesh.m_MeshUsageFlags);
    printf("vertices: %u\nchannels: 0x%02X\n", vd.GetVertexCount(), vd.GetChannelMask());
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = vd.GetChannel(c);
        if (info.dimension == 0)
            continue;
        printf("  channel %s: stream %u offset %u format %s dimension %u\n", kChannelNames[c], info.stream, info.offset,
               info.format <= 3 ? kFormatNames[info.format] : "unknown", info.dimension);
    }
    for (int s = 0; s < kVertexStreamCount; ++s)
    {
        const StreamInfo& stream = vd.GetStream(s);
        if (stream.channelMask == 0)
            continue;
        printf("  stream %d: channels 0x%02X offset %u stride %u\n", s, stream.channelMask, stream.offset, stream.stride);
    }
    printf("data size: %u\n", vd.GetDataSize());
    printf("sub-meshes: %d\n", mesh.GetSubMeshCount());
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
    {
        const SubMesh& sm = mesh.GetSubMesh(i);
        printf("  sub-mesh %d: %s first byte %u indices %u vertices %u+%u center (%g, %g, %g) extent (%g, %g, %g)\n", i,
               TopologyName(sm.topology), sm.firstByte, sm.indexCount, sm.firstVertex, sm.vertexCount, sm.localAABB.m_Center.x,
               sm.localAABB.m_Center.y, sm.localAABB.m_Center.z, sm.localAABB.m_Extent.x, sm.localAABB.m_Extent.y,
               sm.localAABB.m_Extent.z);
    }
    const AABB& box = mesh.GetLocalAABB();
    printf("bounds: center (%g, %g, %g) extent (%g, %g, %g)\n", box.m_Center.x, box.m_Center.y, box.m_Center.z,
           box.m_Extent.x, box.m_Extent.y, box.m_Extent.z);
    printf("indices: %u\nskin: %zu\nbind poses: %zu\nblend shapes: %d\n", mesh.GetTotalIndexCount(), mesh.GetSkin().size(),
           mesh.GetBindPose().size(), mesh.GetBlendShapeChannelCount());
    for (int i = 0; i < mesh.GetBlendShapeChannelCount(); ++i)
        printf("  shape %s: frames %d\n", mesh.GetBlendShapeName(i).c_str(),
               mesh.GetBlendShapeData().channels[static_cast<size_t>(i)].frameCount);
}

constexpr char kUsage[] = "usage: movra-mesh build <text> <record>\n"
                          "       movra-mesh dump <record>\n"
                          "       movra-mesh rewrite <record> <out> [--level 0-3]\n";

int Usage()
{
    fputs(kUsage, stderr);
    return 2;
}

Mesh* NewMesh()
{
    return dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
}
} // namespace

int main(int argc, char** argv)
{
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-mesh", kUsage); status >= 0)
        return status;
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    StartClassSystem([] { RegisterMeshClass(); });
    SetConsoleOutputHook(&RecordMessages::Hook);
    Mesh* mesh = NewMesh();
    if (mesh == nullptr)
        return Fail("cannot make a mesh") ? 0 : 1;
    struct Release
    {
        Mesh* mesh;
        ~Release() { DestroyObjectNoChecks(mesh); }
    } release{mesh};
    if (command == "build" && argc == 4)
    {
        std::string error;
        if (!mesh_text::BuildMeshFromText(argv[2], *mesh, error))
            return Fail(error) ? 0 : 1;
        if (!WriteRecord(*mesh, argv[3]))
            return 1;
        return 0;
    }
    if (command == "dump" && argc == 3)
    {
        if (!ReadRecord(argv[2], *mesh))
            return 1;
        Dump(*mesh);
        return 0;
    }
    if (command == "rewrite" && (argc == 4 || argc == 6))
    {
        int level = 0;
        if (argc == 6)
        {
            if (std::string(argv[4]) != "--level")
                return Usage();
            char* end = nullptr;
            level = static_cast<int>(strtol(argv[5], &end, 10));
            if (end == argv[5] || *end != 0 || level < 0 || level > 3)
                return Fail("the level is 0 to 3") ? 0 : 1;
        }
        if (!ReadRecord(argv[2], *mesh))
            return 1;
        mesh->m_MeshCompression = static_cast<uint8_t>(level);
        return WriteRecord(*mesh, argv[3]) ? 0 : 1;
    }
    return movra::tools::RefuseArguments("movra-mesh", kUsage, argc, argv, {"build", "dump", "rewrite"});
}
