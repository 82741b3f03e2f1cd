// Type-tree commands of script fields: the nodes that describe each field category,
// array and nested class in a TypeTreeBuildTransfer.
#include <string>

#include "Runtime/ScriptSerialization/ScriptFieldCommands.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Combined into the outer node of vectors, quaternions and float colours, and into both children
// of a Bounds. Rect, Matrix4x4 and Color32 nodes do not get it.
constexpr uint32_t kVectorLikeMetaFlag = 0x200000;

TypeTreeBuildTransfer& BuilderOf(const CommandContext& context)
{
    // The context holds its transfer untyped. The cast holds only while these commands are reached
    // through the table made for kTransferKindTypeTree, so they must not be put in another kind's
    // table.
    return *static_cast<TypeTreeBuildTransfer*>(context.transfer);
}

// Nodes of an instance's fields carry the field's address (null when a class is described
// alone): animation binds script fields by the address their node names.
void Leaf(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, int32_t size, uint32_t metaFlags,
          uint8_t* address = nullptr)
{
    transfer.BeginField(name, typeName, address, metaFlags);
    // The size belongs to the node that is currently open, so it has to be set between BeginField
    // and EndField.
    transfer.SetCurrentByteSize(size);
    transfer.EndField();
}

// Consecutive floats named by `names`, the first at `address`.
void FloatLeaves(TypeTreeBuildTransfer& transfer, const char* const* names, int count, uint32_t leafMeta,
                 uint8_t* address)
{
    // The floats lie 4 bytes apart, so the fourth one is at address + 12. A null address is passed
    // on as null; adding the offset to it would give later leaves a bogus non-null address.
    for (int i = 0; i < count; ++i)
        Leaf(transfer, names[i], "float", 4, leafMeta, address != nullptr ? address + 4 * i : nullptr);
}

void FloatsNode(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, uint32_t metaFlags,
                const char* const* names, int count, int version, uint8_t* address = nullptr)
{
    transfer.BeginField(name, typeName, address, metaFlags);
    // Only versions other than 1 are recorded, while the node is still open. Rect is the one
    // caller that passes 2.
    if (version != 1)
        transfer.SetVersion(version);
    FloatLeaves(transfer, names, count, 0, address);
    transfer.EndField();
}

// The reference type name, composed in a growable string whatever the class name's length.
std::string ReferenceTypeName(ScriptingClassPtr klass)
{
    // A class called Enemy gives "PPtr<$Enemy>", and a null class gives "PPtr<$>".
    std::string name = "PPtr<$";
    name += klass ? ScriptApi::ClassName(klass) : "";
    name += ">";
    return name;
}

// The node of one value of a category, named `name`, with `metaFlags` on its outermost node.
void ValueNode(TypeTreeBuildTransfer& transfer, const char* name, int32_t category, uint32_t metaFlags,
               ScriptingClassPtr klass, uint8_t* address = nullptr)
{
    // The vector types share this list and take as many names as they have components: Vector2
    // passes a count of 2 and gets x and y.
    static const char* const kXYZW[] = {"x", "y", "z", "w"};
    static const char* const kRect[] = {"x", "y", "width", "height"};
    switch (category)
    {
    // A bool is described as one unsigned byte, so the tree does not tell it apart from a UInt8
    // field.
    case kFieldCategoryBool:
    case kFieldCategoryUInt8: Leaf(transfer, name, "UInt8", 1, metaFlags, address); break;
    case kFieldCategorySInt8: Leaf(transfer, name, "SInt8", 1, metaFlags, address); break;
    case kFieldCategoryUInt16: Leaf(transfer, name, "UInt16", 2, metaFlags, address); break;
    case kFieldCategorySInt16: Leaf(transfer, name, "SInt16", 2, metaFlags, address); break;
    case kFieldCategoryInt32: Leaf(transfer, name, "int", 4, metaFlags, address); break;
    case kFieldCategoryUInt32: Leaf(transfer, name, "unsigned int", 4, metaFlags, address); break;
    case kFieldCategorySInt64: Leaf(transfer, name, "SInt64", 8, metaFlags, address); break;
    case kFieldCategoryUInt64: Leaf(transfer, name, "UInt64", 8, metaFlags, address); break;
    case kFieldCategoryFloat: Leaf(transfer, name, "float", 4, metaFlags, address); break;
    case kFieldCategoryDouble: Leaf(transfer, name, "double", 8, metaFlags, address); break;
    case kFieldCategoryString:
        // No address is put on this node, even when the caller supplied one, so a string cannot be
        // found by field address. The other cases that open their node with nullptr behave the
        // same way.
        transfer.BeginField(name, "string", nullptr, metaFlags);
        TypeTreeStringArray(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryVector2:
        FloatsNode(transfer, name, "Vector2f", metaFlags | kVectorLikeMetaFlag, kXYZW, 2, 1, address);
        break;
    case kFieldCategoryVector3:
        FloatsNode(transfer, name, "Vector3f", metaFlags | kVectorLikeMetaFlag, kXYZW, 3, 1, address);
        break;
    case kFieldCategoryVector4:
        FloatsNode(transfer, name, "Vector4f", metaFlags | kVectorLikeMetaFlag, kXYZW, 4, 1, address);
        break;
    case kFieldCategoryRect: FloatsNode(transfer, name, "Rectf", metaFlags, kRect, 4, 2, address); break;
    case kFieldCategoryQuaternion:
        FloatsNode(transfer, name, "Quaternionf", metaFlags | kVectorLikeMetaFlag, kXYZW, 4, 1, address);
        break;
    case kFieldCategoryMatrix4x4:
        transfer.BeginField(name, "Matrix4x4f", nullptr, metaFlags);
        TypeTreeMatrix4x4(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryBounds:
        transfer.BeginField(name, "AABB", address, metaFlags);
        // A Bounds is six consecutive floats: the centre fills bytes 0 to 11 and the extent starts
        // at byte 12. The field's own meta flags stay on the AABB node and are not repeated on the
        // two children.
        FloatsNode(transfer, "m_Center", "Vector3f", kVectorLikeMetaFlag, kXYZW, 3, 1, address);
        FloatsNode(transfer, "m_Extent", "Vector3f", kVectorLikeMetaFlag, kXYZW, 3, 1,
                   address != nullptr ? address + 12 : nullptr);
        transfer.EndField();
        break;
    case kFieldCategoryColor:
    {
        static const char* const kRGBA[] = {"r", "g", "b", "a"};
        transfer.BeginField(name, "ColorRGBA", address, metaFlags | kVectorLikeMetaFlag);
        // Colour channels carry leaf flag 1, while FloatsNode gives its leaves 0. That is why this
        // node is built by hand.
        FloatLeaves(transfer, kRGBA, 4, 1, address);
        transfer.EndField();
        break;
    }
    case kFieldCategoryColor32:
        // Uses the same type name as the float colour. Version 2 and the single 4-byte "rgba" leaf
        // are what set the two layouts apart.
        transfer.BeginField(name, "ColorRGBA", nullptr, metaFlags);
        transfer.SetVersion(2);
        Leaf(transfer, "rgba", "unsigned int", 4, 1);
        transfer.EndField();
        break;
    case kFieldCategoryLayerMask:
        transfer.BeginField(name, "BitField", nullptr, metaFlags);
        transfer.SetVersion(2);
        Leaf(transfer, "m_Bits", "unsigned int", 4, 0x400001);
        transfer.EndField();
        break;
    case kFieldCategoryAnimationCurve:
        transfer.BeginField(name, "AnimationCurve", nullptr, metaFlags);
        TypeTreeAnimationCurve(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryGradient:
        transfer.BeginField(name, "GradientNEW", nullptr, metaFlags);
        TypeTreeGradient(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryRectOffset:
        transfer.BeginField(name, "RectOffset", nullptr, metaFlags);
        TypeTreeRectOffset(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryGUIStyle:
        transfer.BeginField(name, "GUIStyle", nullptr, metaFlags);
        TypeTreeGUIStyle(transfer);
        transfer.EndField();
        break;
    case kFieldCategoryObjectReference:
        // The composed name is a temporary that lives until the end of this statement, so its
        // pointer is valid only during the call.
        TypeTreeReference(transfer, name, ReferenceTypeName(klass).c_str(), metaFlags);
        break;
    // An unlisted category opens no node at all.
    default: break;
    }
}

// The field's former stored names go on the node it opens next.
void PendFormerNames(TypeTreeBuildTransfer& transfer, const FieldDescriptor& descriptor)
{
    // Hands over a pointer to the field's own list, and only when there are names to attach.
    // Callers do this directly before opening the field's node, since the names go to whichever
    // node opens first.
    if (descriptor.field != nullptr && !descriptor.field->formerNames.empty())
        transfer.PendFormerNames(&descriptor.field->formerNames);
}

void TypeTreeField(const FieldDescriptor& descriptor, CommandContext& context)
{
    TypeTreeBuildTransfer& transfer = BuilderOf(context);
    PendFormerNames(transfer, descriptor);
    // With no instance data there is nothing to offset from, so the address stays null instead of
    // becoming the bare field offset.
    uint8_t* address = context.data != nullptr ? FieldAddress(context, descriptor.offset) : nullptr;
    ValueNode(transfer, descriptor.fieldName, descriptor.category, descriptor.metaFlags, descriptor.fieldClass,
              address);
    // Drops names that no node picked up, as happens when ValueNode meets an unlisted category.
    // Otherwise they would end up on the next field's node.
    transfer.PendFormerNames(nullptr);
    // WriteRawField uses the same test to pad the stream. The two must stay in step, or the tree
    // describes padding that the bytes do not have.
    if (CategoryPadsAfter(descriptor.category))
        transfer.Align();
}

void TypeTreeNestedClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    TypeTreeBuildTransfer& transfer = BuilderOf(context);
    // Claims the childCount commands that describe the nested fields. They run below on the nested
    // context, between BeginField and EndField, so their nodes become children of this one.
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    PendFormerNames(transfer, descriptor);
    transfer.BeginField(descriptor.fieldName, descriptor.typeName, nullptr, descriptor.metaFlags);
    CommandContext nested = GetNestedInstance(descriptor, context);
    RunCommandRange(run, nested);
    transfer.EndField();
}

// A callback adds no node and is not invoked while a class is being described. This empty command
// fills the table's callback entry.
void TypeTreeCallback(const FieldDescriptor&, CommandContext&)
{
}

void TypeTreeArrayField(const FieldDescriptor& descriptor, CommandContext& context)
{
    // Unlike WriteArrayField, this opens no array: the element commands here work from the
    // descriptor alone and never read the context's slot.
    descriptor.elementCommand(descriptor, context);
}

void TypeTreeValueArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    TypeTreeBuildTransfer& transfer = BuilderOf(context);
    const int32_t category = descriptor.category;
    const bool byteValues = category == kFieldCategoryBool || category == kFieldCategoryUInt8;
    PendFormerNames(transfer, descriptor);
    // Builds three levels: the field as "vector", then "Array", then one "data" node for the
    // element type, however many elements an instance holds. The field's meta flags go on the
    // outermost level only.
    transfer.BeginField(descriptor.fieldName, "vector", nullptr, descriptor.metaFlags);
    transfer.BeginArrayField("Array", "Array", nullptr, 0);
    // For an array the element's class is selectorClass, where a single field uses fieldClass. It
    // matters for references, whose type name is built from it.
    ValueNode(transfer, "data", category, 0, descriptor.selectorClass);
    transfer.EndArrayField();
    // Bool and UInt8 arrays ask for alignment while the "vector" node is still open. The
    // CategoryPadsAfter request comes once that node is closed, so the two calls are not
    // interchangeable.
    if (byteValues)
        transfer.Align();
    transfer.EndField();
    if (CategoryPadsAfter(category))
        transfer.Align();
}

void TypeTreeArrayOfClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    TypeTreeBuildTransfer& transfer = BuilderOf(context);
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    PendFormerNames(transfer, descriptor);
    // The outer node is typed with the element class's name instead of "vector", while the element
    // itself is typed "Generic Managed".
    transfer.BeginField(descriptor.fieldName, descriptor.elementClassName, nullptr, descriptor.metaFlags);
    transfer.BeginArrayField("Array", "Array", nullptr, 0);
    transfer.BeginField("data", "Generic Managed", nullptr, 0);
    // The element class is described once, on no instance.
    CommandContext element = context;
    element.isObject = 1;
    // With null data, TypeTreeField gives the element's fields null addresses, even when the
    // surrounding object is a live instance. One description stands for all elements, so no single
    // element's address could be right.
    element.data = nullptr;
    element.klass = descriptor.selectorClass;
    // The change is made on a copy, so the caller's context keeps its own slot, data and class for
    // the fields that follow.
    element.slot = nullptr;
    RunCommandRange(run, element);
    transfer.EndField();
    transfer.EndArrayField();
    transfer.EndField();
}

KindCommandTable MakeTypeTreeTable()
{
    KindCommandTable table = EmptyCommandTable(kTransferKindTypeTree);
    // Each category gets the same two commands because ValueNode's switch does the choosing. A new
    // category therefore needs a case there; without one it is accepted here but produces no value
    // node.
    for (int category = kFieldCategoryBool; category < kFieldCategoryCount; ++category)
    {
        table.single[category] = &TypeTreeField;
        table.element[category] = &TypeTreeValueArray;
    }
    table.arrayField = &TypeTreeArrayField;
    table.nestedClass = &TypeTreeNestedClass;
    table.arrayOfClass = &TypeTreeArrayOfClass;
    table.callback = &TypeTreeCallback;
    return table;
}
} // namespace

const KindCommandTable& TypeTreeCommandTable()
{
    // Built on the first call and shared by later ones. C++ guarantees that concurrent first calls
    // initialise a local static once.
    static const KindCommandTable table = MakeTypeTreeTable();
    return table;
}
