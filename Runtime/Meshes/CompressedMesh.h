#pragma once
// The quantised stored form of a mesh: bit-packed arrays of floats, integers and
// quaternions (PackedBitVector) and the CompressedMesh record that CompressMesh fills from a
// mesh and DecompressMesh turns back into one.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Quaternion.h"

class Mesh;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class TypeTreeBuildTransfer;

struct PackedBitVector
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    uint8_t m_BitSize = 0;
    std::vector<uint8_t> m_Data;

    // Float form.
    void PackFloats(const float* source, int components, int stride, int groups, int bitSize, bool adaptive);
    // Restores groups x components items from startItem (groups -1: all of them); items past
    // the stored ones are not written.
    void UnpackFloats(float* destination, int components, int stride, int startItem, int groups) const;
    // Integer form.
    void PackInts(const uint32_t* values, int count);
    void PackInts16(const uint16_t* values, int count);
    void UnpackInts(uint32_t* destination) const;
    void UnpackInts16(uint16_t* destination) const;
    // Quaternion form: 32 bits per quaternion.
    void PackQuaternions(const Quaternionf* source, int count);
    void UnpackQuaternions(Quaternionf* destination) const;

    // True when the stream holds the bits its count and size need and the size is at most 32.
    bool IsConsistent() const;

    void TransferWriteFloat(BinaryWriteTransfer& transfer);
    // dataField: the name a resource-image request aimed at this vector's bytes carries
    // (none: the bytes are always in the stream).
    void TransferReadFloat(BinaryReadTransfer& transfer, const char* dataField = nullptr);
    void TransferTypeTreeFloat(TypeTreeBuildTransfer& transfer, const char* name);
    void TransferWriteInt(BinaryWriteTransfer& transfer);
    void TransferReadInt(BinaryReadTransfer& transfer, const char* dataField = nullptr);
    void TransferTypeTreeInt(TypeTreeBuildTransfer& transfer, const char* name);
    // The quaternion form stores only the count and the bytes (32 bits a quaternion).
    void TransferWriteQuaternion(BinaryWriteTransfer& transfer);
    void TransferReadQuaternion(BinaryReadTransfer& transfer);
    void TransferTypeTreeQuaternion(TypeTreeBuildTransfer& transfer, const char* name);
};

struct CompressedMesh
{
    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_BindPoses;
    PackedBitVector m_Normals;
    PackedBitVector m_Tangents;
    PackedBitVector m_Weights;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    PackedBitVector m_Colors;

    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferTypeTree(TypeTreeBuildTransfer& transfer);
};

void CompressMesh(CompressedMesh& out, Mesh& mesh, int level);
void DecompressMesh(const CompressedMesh& in, Mesh& mesh);
