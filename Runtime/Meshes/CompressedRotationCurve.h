#pragma once
// The compressed form of a clip's rotation curve: key times as hundredths of a second
// (differences to the previous key), key values as 32-bit packed quaternions and slopes as
// 6-bit floats, in the packed bit streams of compressed meshes.
#include <cstdint>
#include <string>

#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Meshes/CompressedMesh.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class TypeTreeBuildTransfer;

struct CompressedAnimationCurve
{
    std::string m_Path;
    PackedBitVector m_Times;
    PackedBitVector m_Values;
    PackedBitVector m_Slopes;
    int32_t m_PreInfinity = 0;
    int32_t m_PostInfinity = 0;

    // The stored record, fields in the order above: the times in the integer form, the
    // values in the quaternion form, the slopes in the float form.
    void TransferWrite(BinaryWriteTransfer& transfer);
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferTypeTree(TypeTreeBuildTransfer& transfer);
};

// Fills the compressed curve. Times are whole hundredths from the smallest key time (or from 0
// when none is negative), so they come back starting at 0; times past 32 bits saturate.
void CompressRotationCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve);
// Rebuilds the curve's keys, wrap modes and path. False, with the curve unchanged, when the
// streams disagree (values not one per key, slopes not 4 or 8 per key, damaged bits).
bool DecompressRotationCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve);
// The time part of the two.
void PackKeyTimes(PackedBitVector& times, const QuaternionAnimationCurve& curve);
void UnpackKeyTimes(const PackedBitVector& times, QuaternionAnimationCurve& curve);
