/*
 * Copies script field values between managed objects and native structs, and defines how those
 * values are stored. The managed converters first go through EnsureManagedInstance, then copy from
 * or into the native twin. Each stored form is spelled out in up to three places, a write, a read
 * and a type-tree walk, which have to agree on field order, sizes and alignment, because the
 * stream itself carries no field names. Curves avoid the repetition by sending all three walks
 * through TransferAnimationCurve. Nothing is kept between calls; the state lives in the caller's
 * slot, value and transfer.
 */
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"

#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferString.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr int kGUIStyleStateCount = 8;
// Runs parallel to the pointer array in StatesOf: entry i here names the state at index i there.
// Reordering one without the other would label the stored states wrongly in the type tree.
const char* const kGUIStyleStateNames[kGUIStyleStateCount] = {
    "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};

// The eight states in stored order.
template <class Style, class State>
void StatesOf(Style& style, State* (&states)[kGUIStyleStateCount])
{
    // State is deduced as const for a const style, so the same list serves writing, reading and
    // remapping. The pointers lead into the style itself, so they are good only while it lives,
    // and what is read through them lands in the style directly.
    State* all[kGUIStyleStateCount] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                       &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
    for (int i = 0; i < kGUIStyleStateCount; ++i)
        states[i] = all[i];
}

// Stores the in-memory bytes of the value, so sizeof(T) is also its stored size: widening a
// field's type would shift all that follows it and contradict the size given in the type tree.
template <class T>
void WriteValue(BinaryWriteTransfer& transfer, const T& value)
{
    transfer.GetWriter().Write(&value, sizeof(T));
}

template <class T>
void ReadValue(BinaryReadTransfer& transfer, T& value)
{
    transfer.TransferBasicData(value);
}

// Bools are stored as one byte that is exactly 0 or 1, whatever their representation in memory.
void WriteBool(BinaryWriteTransfer& transfer, bool value)
{
    transfer.GetWriter().WriteByte(value ? 1 : 0);
}

// Takes the ID by value, so the transfer helper works on a copy and a const style can be written.
// The stored form is two 4-byte ints, as TypeTreeReference describes, not the instance ID alone.
void WriteReference(BinaryWriteTransfer& transfer, int32_t instanceID)
{
    TransferPPtrInstanceId(instanceID, transfer);
}

void ReadReference(BinaryReadTransfer& transfer, int32_t& instanceID)
{
    TransferPPtrInstanceId(instanceID, transfer);
}

// Gradient's description walks a builder with SetByteSize; the type-tree transfer names it otherwise.
struct GradientTypeTreeBuilder
{
    // A reference, so the nodes go straight into the caller's tree; the adapter must not outlive
    // that transfer.
    TypeTreeBuildTransfer& transfer;
    void BeginField(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
    {
        transfer.BeginField(name, typeName, data, metaFlags);
    }
    void SetByteSize(int32_t size) { transfer.SetCurrentByteSize(size); }
    void SetVersion(int version) { transfer.SetVersion(version); }
    void EndField() { transfer.EndField(); }
    void Align() { transfer.Align(); }
};

// Adds a childless node. The size has to be set between begin and end, while the node is the
// current one; the data pointer is null because a layout is described, not an instance.
void TypeTreeLeaf(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, int32_t size,
                  uint32_t metaFlags)
{
    transfer.BeginField(name, typeName, nullptr, metaFlags);
    transfer.SetCurrentByteSize(size);
    transfer.EndField();
}
} // namespace

ScriptingObjectPtr EnsureManagedInstance(ScriptingObjectPtr* slot, ScriptingClassPtr klass)
{
    // A filled slot is answered before the class is looked at, so a null class matters only for an
    // empty slot.
    if (*slot != nullptr)
        return *slot;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr instance = ScriptApi::NewObject(klass);
    if (instance == nullptr)
        return nullptr;
    // The slot is filled after the constructor has run, so until then it still reads null; the
    // early returns above leave it null as well.
    ScriptApi::ConstructObject(instance);
    *slot = instance;
    return instance;
}

void GUIStyleFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, GUIStyle& out)
{
    // Reading can change managed memory: an empty slot keeps the instance made here. A null
    // instance passes through NativeTwinOf as a null twin.
    const GUIStyle* twin = NativeTwinOf<GUIStyle>(EnsureManagedInstance(slot, klass));
    // The output is overwritten in both cases, so nothing the caller had in it survives a missing
    // twin.
    out = twin ? *twin : GUIStyle();
}

void GUIStyleToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const GUIStyle& value)
{
    // With no instance or no twin the value is dropped and the caller is not told.
    if (GUIStyle* twin = NativeTwinOf<GUIStyle>(EnsureManagedInstance(slot, klass)))
        CopyGUIStyle(*twin, value);
}

void RectOffsetFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, RectOffset& out)
{
    const RectOffset* twin = NativeTwinOf<RectOffset>(EnsureManagedInstance(slot, klass));
    out = twin ? *twin : RectOffset();
}

void RectOffsetToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const RectOffset& value)
{
    // Assigns into the existing twin instead of replacing it, so the pointer held by the managed
    // object stays the same.
    if (RectOffset* twin = NativeTwinOf<RectOffset>(EnsureManagedInstance(slot, klass)))
        *twin = value;
}

void GradientFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, Gradient& out)
{
    const Gradient* twin = NativeTwinOf<Gradient>(EnsureManagedInstance(slot, klass));
    out = twin ? *twin : Gradient();
}

void GradientToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const Gradient& value)
{
    if (Gradient* twin = NativeTwinOf<Gradient>(EnsureManagedInstance(slot, klass)))
        *twin = value;
}

void AnimationCurveFromManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, AnimationCurve& out)
{
    const AnimationCurve* twin = NativeTwinOf<AnimationCurve>(EnsureManagedInstance(slot, klass));
    // The temporary default curve lives until the end of this full expression, long enough for the
    // copy.
    CopyAnimationCurve(out, twin ? *twin : AnimationCurve());
}

void AnimationCurveToManaged(ScriptingObjectPtr* slot, ScriptingClassPtr klass, const AnimationCurve& value)
{
    if (AnimationCurve* twin = NativeTwinOf<AnimationCurve>(EnsureManagedInstance(slot, klass)))
        CopyAnimationCurve(*twin, value);
}

void CopyAnimationCurve(AnimationCurve& destination, const AnimationCurve& source)
{
    // The evaluation caches, the keys element by element and the wrap modes.
    if (&destination != &source)
        destination = source;
}

void WriteMatrix4x4(BinaryWriteTransfer& transfer, const float* matrix)
{
    // The row is the outer loop although memory is column-major, so the index jumps by 4: the
    // second float stored, e01, comes from matrix[4], and the fifth, e10, from matrix[1].
    // ReadMatrix4x4 uses the same index, which makes a round trip exact.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.GetWriter().Write(&matrix[column * 4 + row], 4);
}

void ReadMatrix4x4(BinaryReadTransfer& transfer, float* matrix)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.GetReader().Read(&matrix[column * 4 + row], 4);
}

void WriteAnimationCurve(BinaryWriteTransfer& transfer, const AnimationCurve& curve)
{
    // Writing only reads the curve.
    TransferAnimationCurve(const_cast<AnimationCurve&>(curve), transfer);
}

bool ReadAnimationCurve(BinaryReadTransfer& transfer, AnimationCurve& curve)
{
    return TransferAnimationCurve(curve, transfer);
}

// Stored as left, right, top, bottom, four ints making the 16 bytes of kRectOffsetStreamSize.
void WriteRectOffset(BinaryWriteTransfer& transfer, const RectOffset& offset)
{
    WriteValue(transfer, offset.left);
    WriteValue(transfer, offset.right);
    WriteValue(transfer, offset.top);
    WriteValue(transfer, offset.bottom);
}

void ReadRectOffset(BinaryReadTransfer& transfer, RectOffset& offset)
{
    ReadValue(transfer, offset.left);
    ReadValue(transfer, offset.right);
    ReadValue(transfer, offset.top);
    ReadValue(transfer, offset.bottom);
}

// With an empty name this writes 4 bytes for the name, 8 states of 24, 4 offsets of 16, 8 for the
// font, 12 for the next three ints, 4 for two bools with padding, 24 for the fields from clipping
// to fixed height and 4 for the last bools: 312, which is kGUIStyleMinStreamSize. A change of
// fields has to change that constant too.
void WriteGUIStyle(BinaryWriteTransfer& transfer, const GUIStyle& style)
{
    TransferWriteString(transfer.GetWriter(), style.m_Name);
    // The name can have any length, so the stream is brought back to a boundary before the
    // fixed-size fields: a 5-character name ends at 9 bytes and is padded to 12.
    transfer.Align();
    const GUIStyleState* states[kGUIStyleStateCount];
    StatesOf(style, states);
    for (const GUIStyleState* state : states)
    {
        WriteReference(transfer, state->background);
        state->textColor.TransferWrite(transfer.GetWriter());
    }
    WriteRectOffset(transfer, style.m_Border);
    WriteRectOffset(transfer, style.m_Margin);
    WriteRectOffset(transfer, style.m_Padding);
    WriteRectOffset(transfer, style.m_Overflow);
    WriteReference(transfer, style.m_Font);
    WriteValue(transfer, style.m_FontSize);
    WriteValue(transfer, style.m_FontStyle);
    WriteValue(transfer, style.m_Alignment);
    WriteBool(transfer, style.m_WordWrap);
    WriteBool(transfer, style.m_RichText);
    // Two one-byte bools leave the stream two bytes short of a 4-byte boundary; the padding puts
    // the clipping value back on it.
    transfer.Align();
    WriteValue(transfer, style.m_TextClipping);
    WriteValue(transfer, style.m_ImagePosition);
    WriteValue(transfer, style.m_ContentOffset.x);
    WriteValue(transfer, style.m_ContentOffset.y);
    WriteValue(transfer, style.m_FixedWidth);
    WriteValue(transfer, style.m_FixedHeight);
    WriteBool(transfer, style.m_StretchWidth);
    WriteBool(transfer, style.m_StretchHeight);
    transfer.Align();
}

// Must consume exactly what WriteGUIStyle produces, Align calls included. A step missing or
// swapped here would not fail on the spot but would misread the fields after it.
void ReadGUIStyle(BinaryReadTransfer& transfer, GUIStyle& style)
{
    TransferReadString(transfer, style.m_Name);
    transfer.Align();
    GUIStyleState* states[kGUIStyleStateCount];
    StatesOf(style, states);
    for (GUIStyleState* state : states)
    {
        ReadReference(transfer, state->background);
        state->textColor.TransferRead(transfer.GetReader());
    }
    ReadRectOffset(transfer, style.m_Border);
    ReadRectOffset(transfer, style.m_Margin);
    ReadRectOffset(transfer, style.m_Padding);
    ReadRectOffset(transfer, style.m_Overflow);
    ReadReference(transfer, style.m_Font);
    ReadValue(transfer, style.m_FontSize);
    ReadValue(transfer, style.m_FontStyle);
    ReadValue(transfer, style.m_Alignment);
    ReadValue(transfer, style.m_WordWrap);
    ReadValue(transfer, style.m_RichText);
    transfer.Align();
    ReadValue(transfer, style.m_TextClipping);
    ReadValue(transfer, style.m_ImagePosition);
    ReadValue(transfer, style.m_ContentOffset.x);
    ReadValue(transfer, style.m_ContentOffset.y);
    ReadValue(transfer, style.m_FixedWidth);
    ReadValue(transfer, style.m_FixedHeight);
    ReadValue(transfer, style.m_StretchWidth);
    ReadValue(transfer, style.m_StretchHeight);
    transfer.Align();
}

// Visits only the references, in their stored order; a new reference field in the style has to be
// added here as well as to the read and write.
void RemapGUIStyle(PPtrRemapTransfer& transfer, GUIStyle& style)
{
    GUIStyleState* states[kGUIStyleStateCount];
    StatesOf(style, states);
    for (GUIStyleState* state : states)
        TransferPPtrInstanceId(state->background, transfer);
    TransferPPtrInstanceId(style.m_Font, transfer);
}

// The names array must hold at least count entries. Each leaf is a 4-byte float, and the flags
// apply to the leaves, not to the enclosing node.
void TypeTreeVectorFloats(TypeTreeBuildTransfer& transfer, const char* const* names, int count, uint32_t leafMeta)
{
    for (int i = 0; i < count; ++i)
        TypeTreeLeaf(transfer, names[i], "float", 4, leafMeta);
}

void TypeTreeColorRGBAf(TypeTreeBuildTransfer& transfer)
{
    static const char* const kNames[] = {"r", "g", "b", "a"};
    TypeTreeVectorFloats(transfer, kNames, 4, 1);
}

void TypeTreeMatrix4x4(TypeTreeBuildTransfer& transfer)
{
    // Row by row, matching the order in which WriteMatrix4x4 stores the elements.
    static const char* const kNames[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                         "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    TypeTreeVectorFloats(transfer, kNames, 16, 0);
}

void TypeTreeAnimationCurve(TypeTreeBuildTransfer& transfer)
{
    // A default curve is enough, since the walk is run for its layout. Using the transfer function
    // that also reads and writes curves keeps the tree in step with the stored form.
    AnimationCurve curve;
    TransferAnimationCurve(curve, transfer);
}

void TypeTreeGradient(TypeTreeBuildTransfer& transfer)
{
    Gradient gradient;
    GradientTypeTreeBuilder builder{transfer};
    gradient.TransferTypeTree(builder);
}

void TypeTreeRectOffset(TypeTreeBuildTransfer& transfer)
{
    TypeTreeLeaf(transfer, "m_Left", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_Right", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_Top", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_Bottom", "int", 4, 0);
}

void TypeTreeStringArray(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginArrayField("Array", "Array", nullptr, 1);
    // Describes a single element; the number of characters is not part of the layout.
    TypeTreeLeaf(transfer, "data", "char", 1, 0);
    transfer.EndArrayField();
    transfer.Align();
}

void TypeTreeReference(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, uint32_t metaFlags)
{
    transfer.BeginField(name, typeName, nullptr, metaFlags);
    TypeTreeLeaf(transfer, "m_FileID", "int", 4, 1);
    TypeTreeLeaf(transfer, "m_PathID", "int", 4, 1);
    transfer.EndField();
}

// Repeats the field order of WriteGUIStyle with a name, type and size for each field, and aligns
// at the same three points: after the name, after the word wrap and rich text bools, and at the
// end.
void TypeTreeGUIStyle(TypeTreeBuildTransfer& transfer)
{
    static const char* const kXY[] = {"x", "y"};
    transfer.BeginField("m_Name", "string", nullptr, 0);
    TypeTreeStringArray(transfer);
    transfer.EndField();
    transfer.Align();
    for (const char* stateName : kGUIStyleStateNames)
    {
        transfer.BeginField(stateName, "GUIStyleState", nullptr, 0);
        TypeTreeReference(transfer, "m_Background", "PPtr<Texture2D>", 0);
        transfer.BeginField("m_TextColor", "ColorRGBA", nullptr, 0x200000);
        TypeTreeColorRGBAf(transfer);
        transfer.EndField();
        transfer.EndField();
    }
    // Same order as the four WriteRectOffset calls; the four nodes share one layout, so the name
    // alone tells them apart.
    for (const char* offsetName : {"m_Border", "m_Margin", "m_Padding", "m_Overflow"})
    {
        transfer.BeginField(offsetName, "RectOffset", nullptr, 0);
        TypeTreeRectOffset(transfer);
        transfer.EndField();
    }
    TypeTreeReference(transfer, "m_Font", "PPtr<Font>", 0);
    TypeTreeLeaf(transfer, "m_FontSize", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_FontStyle", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_Alignment", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_WordWrap", "bool", 1, 0);
    TypeTreeLeaf(transfer, "m_RichText", "bool", 1, 0);
    transfer.Align();
    TypeTreeLeaf(transfer, "m_TextClipping", "int", 4, 0);
    TypeTreeLeaf(transfer, "m_ImagePosition", "int", 4, 0);
    transfer.BeginField("m_ContentOffset", "Vector2f", nullptr, 0x200000);
    TypeTreeVectorFloats(transfer, kXY, 2, 0);
    transfer.EndField();
    TypeTreeLeaf(transfer, "m_FixedWidth", "float", 4, 0);
    TypeTreeLeaf(transfer, "m_FixedHeight", "float", 4, 0);
    TypeTreeLeaf(transfer, "m_StretchWidth", "bool", 1, 0);
    TypeTreeLeaf(transfer, "m_StretchHeight", "bool", 1, 0);
    transfer.Align();
}
