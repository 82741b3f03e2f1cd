#pragma once
// Blend shapes of a mesh: named channels of weighted frames, each frame a sparse list of
// per-vertex offsets; the CPU application of weighted frames before bone skinning.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Serialize/InPlaceArray.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class TypeTreeBuildTransfer;
class PPtrRemapTransfer;

// Fields of a Vector3f in a record walk (the node carries the vector flag in the type tree).
template <class TransferFunction>
void TransferMeshVector3(TransferFunction& transfer, Vector3f& value, const char* name)
{
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.BeginField(name, "Vector3f", &value, 0x200000);
    transfer.Transfer(value.x, "x");
    transfer.Transfer(value.y, "y");
    transfer.Transfer(value.z, "z");
    if constexpr (TransferFunction::kIsTypeTree)
        transfer.EndField();
}

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    uint32_t index = 0;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferMeshVector3(transfer, vertex, "vertex");
        TransferMeshVector3(transfer, normal, "normal");
        TransferMeshVector3(transfer, tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    std::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    // The plain-record arrays may refer to a resource image's bytes in place.
    InPlaceArray<BlendShapeVertex> vertices;
    InPlaceArray<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    InPlaceArray<float> fullWeights;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(shapes, "shapes");
        transfer.Transfer(channels, "channels");
        transfer.Transfer(fullWeights, "fullWeights");
    }

    void Clear();
    int FindChannelByNameHash(uint32_t hash) const;
    // Index of the first channel with exactly this name; -1 when none.
    int FindChannelByName(const std::string& name) const;

    // Frames and offsets that stay inside the arrays and the vertex count: anything else is
    // cut away with one error naming the owner (a damaged record).
    bool Validate(uint32_t vertexCount, const char* ownerName);
};

// What the skinning job hands to the blend-shape pass: a source stream of positions (at
// byte 0), normals and tangents, and the weights of the leading channels.
struct BlendShapeJob
{
    const void* inVertices = nullptr;
    int inStride = 0;
    int normalOffset = 12;
    int tangentOffset = 24;
    bool hasNormals = false;
    bool hasTangents = false;
    int vertexCount = 0;
    const float* blendShapeWeights = nullptr;
    int blendShapeCount = 0;
    const BlendShapeData* blendShapes = nullptr;
};

// Writes the job's source vertices plus the weighted offsets of its active channels.
void ApplyBlendShapes(const BlendShapeJob& job, uint8_t* destination);
void ApplyBlendShapeFrame(const MeshBlendShape& frame, const BlendShapeData& data, const BlendShapeJob& job,
                          uint8_t* destination, float weight);
