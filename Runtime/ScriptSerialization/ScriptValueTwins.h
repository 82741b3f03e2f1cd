#pragma once
// Engine values of script fields that live in native twins (animation curves, gradients,
// rectangle offsets, GUI styles): the managed object holds a pointer to its twin as its
// first field. Converters between a managed slot and a native value, and the stored
// form of these values and of matrices.
#include <cstdint>

#include "Runtime/Core/Gradient.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/ScriptSerialization/GUIStyle.h"
#include "Runtime/Scripting/ScriptApi.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

// The twin of a managed value object (its first field), null when it has none.
template <class T>
T* NativeTwinOf(ScriptingObjectPtr managed)
{
    return managed ? *reinterpret_cast<T**>(reinterpret_cast<uint8_t*>(managed) + tressel::kObjectHeaderSize) : nullptr;
}

// Makes sure the slot holds an instance: an empty slot gets a new instance of the class
// whose default constructor has run. Answers the instance (null when none can be made).
ScriptingObjectPtr EnsureManagedInstance(ScriptingObjectPtr* slot, ScriptingClassPtr klass);

// From managed: ensure the slot holds an instance, then copy its twin out (the default
// value when it has no twin). To managed: ensure, then overwrite the twin.
void GUIStyleFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, GUIStyle& out);
void GUIStyleToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const GUIStyle& value);
void RectOffsetFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, RectOffset& out);
void RectOffsetToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const RectOffset& value);
void GradientFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, Gradient& out);
void GradientToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const Gradient& value);
void AnimationCurveFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, AnimationCurve& out);
void AnimationCurveToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const AnimationCurve& value);
void CopyAnimationCurve(AnimationCurve& destination, const AnimationCurve& source);

// Stored forms. Matrices are stored row by row (e00, e01, ..., e33) from column-major memory.
void WriteMatrix4x4(BinaryWriteTransfer& transfer, const float* matrix);
void ReadMatrix4x4(BinaryReadTransfer& transfer, float* matrix);
void WriteAnimationCurve(BinaryWriteTransfer& transfer, const AnimationCurve& curve);
// False when the stored key count is damaged (the curve then has no keys).
bool ReadAnimationCurve(BinaryReadTransfer& transfer, AnimationCurve& curve);
void WriteRectOffset(BinaryWriteTransfer& transfer, const RectOffset& offset);
void ReadRectOffset(BinaryReadTransfer& transfer, RectOffset& offset);
void WriteGUIStyle(BinaryWriteTransfer& transfer, const GUIStyle& style);
void ReadGUIStyle(BinaryReadTransfer& transfer, GUIStyle& style);
// Shows the nine references of a style (eight backgrounds, then the font) to the remap.
void RemapGUIStyle(PPtrRemapTransfer& transfer, GUIStyle& style);

// Type-tree children of these values (the caller opens and closes the field's own node).
void TypeTreeVectorFloats(TypeTreeBuildTransfer& transfer, const char* const* names, int count, uint32_t leafMeta);
void TypeTreeColorRGBAf(TypeTreeBuildTransfer& transfer);
void TypeTreeMatrix4x4(TypeTreeBuildTransfer& transfer);
void TypeTreeAnimationCurve(TypeTreeBuildTransfer& transfer);
void TypeTreeGradient(TypeTreeBuildTransfer& transfer);
void TypeTreeRectOffset(TypeTreeBuildTransfer& transfer);
void TypeTreeGUIStyle(TypeTreeBuildTransfer& transfer);
void TypeTreeStringArray(TypeTreeBuildTransfer& transfer);
void TypeTreeReference(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, uint32_t metaFlags);
// Least number of stream bytes of one stored value.
constexpr size_t kAnimationCurveMinStreamSize = 12;
constexpr size_t kGradientMinStreamSize = 68;
constexpr size_t kRectOffsetStreamSize = 16;
constexpr size_t kGUIStyleMinStreamSize = 312;
