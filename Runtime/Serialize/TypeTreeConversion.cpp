/*
 * Turns data stored under an older layout of a class into bytes of the current layout, so that the
 * normal reader can load it. A Measurer first walks the stored bytes along the stored tree and
 * records where each value lies, refusing data that does not fit. A Converter then walks the
 * current tree, takes each value from the matching stored field, and fills gaps from defaults or
 * with zeros. The defaults are the object's own values, written out before anything is read into
 * it. When both trees are equal, the conversion is skipped.
 */
#include "Runtime/Serialize/TypeTreeConversion.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/CopySerializedData.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "base/Logging.h"

namespace
{
// Deeper stored trees are taken as damaged rather than walked.
constexpr int kMaxDepth = 64;

size_t Aligned(size_t position)
{
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    return (position + 3) & ~static_cast<size_t>(3);
}

// Where one node's value lies in a stream. Arrays of fixed-size elements keep only their
// pitch; other arrays and compound nodes keep their parts (elements, or children in order).
struct Extent
{
    size_t begin = 0;
    size_t end = 0;
    int32_t count = 0;         // arrays
    size_t elementsBegin = 0;  // arrays: just after the count
    size_t pitch = 0;          // arrays of fixed-size elements: bytes per element, else 0
    std::vector<Extent> parts;
};

bool IsLeaf(const TypeTreeNode& node)
{
    return node.m_IsArray == 0 && node.m_Children.empty();
}

// A fixed-size element whose bytes hold no alignment point can be stepped over by its size.
bool HasFixedPitch(const TypeTreeNode& element)
{
    // The flags matter because a byte size leaves out padding: an int and an aligned byte sum to 5
    // but take 8 bytes in the stream, so stepping by 5 would go astray.
    return element.m_IsArray == 0 && element.m_ByteSize >= 0 &&
           (element.m_MetaFlag & (kMetaFlagAlignBytes | kMetaFlagAnyChildAligns)) == 0;
}

// Walks bytes along a tree and records extents without copying anything. `position` never passes
// m_Size, which keeps each `m_Size - position` from wrapping around; a new step here must keep
// that so.
class Measurer
{
public:
    Measurer(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    bool Measure(const TypeTreeNode& node, size_t& position, Extent& out, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("the stored layout nests too deeply");
        out.begin = position;
        if (node.m_IsArray != 0)
        {
            if (node.m_Children.empty())
                return Fail("the stored array \"" + node.m_Name + "\" has no element");
            if (m_Size - position < 4)
                return Fail("the stored data ends inside \"" + node.m_Name + "\"");
            int32_t count = 0;
            memcpy(&count, m_Data + position, 4);
            position += 4;
            // The count was read directly above, so the "size" child is skipped and only the last
            // child, the element, is used.
            const TypeTreeNode& element = node.m_Children.back();
            const size_t left = m_Size - position;
            // A variable element holds an array, so at least a count of 4 bytes; elements of no
            // size are still bounded by the bytes left, so a damaged count cannot spin the walk.
            const size_t smallest = element.m_ByteSize < 0 ? 4 : static_cast<size_t>(element.m_ByteSize);
            // With 10 bytes left and elements of 4 the limit is 2, so a count of 3 is refused.
            // Checking by division also bounds the product and the resize below before either is
            // made.
            const size_t limit = smallest > 0 ? left / smallest : left;
            if (count < 0 || static_cast<size_t>(count) > limit)
                return Fail("the stored count " + std::to_string(count) + " of \"" + node.m_Name +
                            "\" does not fit the data");
            out.count = count;
            out.elementsBegin = position;
            if (HasFixedPitch(element))
            {
                out.pitch = static_cast<size_t>(element.m_ByteSize);
                position += out.pitch * static_cast<size_t>(count);
            }
            else
            {
                out.parts.resize(static_cast<size_t>(count));
                for (Extent& part : out.parts)
                    if (!Measure(element, position, part, depth + 1))
                        return false;
            }
        }
        else if (node.m_Children.empty())
        {
            // A leaf of variable size cannot be measured, so it fails like data that is cut short.
            if (node.m_ByteSize < 0 || m_Size - position < static_cast<size_t>(node.m_ByteSize))
                return Fail("the stored data ends inside \"" + node.m_Name + "\"");
            position += static_cast<size_t>(node.m_ByteSize);
        }
        else
        {
            out.parts.resize(node.m_Children.size());
            size_t index = 0;
            for (const TypeTreeNode& child : node.m_Children)
                if (!Measure(child, position, out.parts[index++], depth + 1))
                    return false;
        }
        // Taken before the node's own padding, which the Converter adds anew for the output
        // position. Padding of inner fields does lie within the extent.
        out.end = position;
        // Data may end without its last padding: at position 5 of 5 bytes, the rounded 8 is
        // brought back to 5.
        if (node.m_MetaFlag & kMetaFlagAlignBytes)
            position = std::min(Aligned(position), m_Size);
        return true;
    }

    // The extent of element `index` of a measured array (fixed-pitch elements measured now).
    bool Element(const TypeTreeNode& array, const Extent& extent, int32_t index, Extent& scratch, const Extent*& out)
    {
        // Fixed elements are found by arithmetic: with elementsBegin 4 and pitch 12, element 2
        // starts at 28. The result then points into `scratch`, so it holds only until the next
        // call with the same scratch.
        if (extent.pitch == 0 && !extent.parts.empty())
        {
            out = &extent.parts[static_cast<size_t>(index)];
            return true;
        }
        size_t position = extent.elementsBegin + extent.pitch * static_cast<size_t>(index);
        scratch = Extent();
        out = &scratch;
        return Measure(array.m_Children.back(), position, scratch, 0);
    }

    const uint8_t* Data() const { return m_Data; }
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const std::string& reason)
    {
        // The first reason is kept, as it names the innermost place that failed.
        if (m_Error.empty())
            m_Error = reason;
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    std::string m_Error;
};

// Stored and current nodes describe the same kind of value.
bool Compatible(const TypeTreeNode& current, const TypeTreeNode& stored)
{
    // Looks at this node only; differing children are sorted out when Convert descends. Leaves
    // must agree in size because their bytes are copied without any number conversion.
    if ((current.m_IsArray != 0) != (stored.m_IsArray != 0) || current.m_Type != stored.m_Type)
        return false;
    if (IsLeaf(current) || IsLeaf(stored))
        return IsLeaf(current) && IsLeaf(stored) && current.m_ByteSize == stored.m_ByteSize;
    return true;
}

// `index` is the child's position among the stored children, which is also its place in
// Extent::parts. It has no meaning when null is returned.
const TypeTreeNode* FindStoredChild(const TypeTreeNode& stored, const TypeTreeNode& current, size_t& index)
{
    // The current name wins over a former one that the stored data also has.
    index = 0;
    for (const TypeTreeNode& child : stored.m_Children)
    {
        if (child.m_Name == current.m_Name)
            return &child;
        ++index;
    }
    for (const std::string& former : current.m_FormerNames)
    {
        index = 0;
        for (const TypeTreeNode& child : stored.m_Children)
        {
            if (child.m_Name == former)
                return &child;
            ++index;
        }
    }
    return nullptr;
}

// Appends values in the order of the current tree. Alignment is reckoned from the start of
// `m_Out`, so the output must be empty at the start and be written by nothing else meanwhile.
class Converter
{
public:
    Converter(Measurer& stored, Measurer& defaults, std::vector<uint8_t>& out)
        : m_Stored(stored), m_Defaults(defaults), m_Out(out)
    {
    }

    // `source` is the stored data (`fromStored`) or the defaults, laid out as `from`.
    bool Convert(const TypeTreeNode& current, const TypeTreeNode* from, const Extent* extent, bool fromStored,
                 const Extent* fallback, int depth)
    {
        if (depth > kMaxDepth)
            return false;
        Measurer& source = fromStored ? m_Stored : m_Defaults;
        // A field whose type changed is treated like one that was never stored.
        if (from != nullptr && extent != nullptr && !Compatible(current, *from))
            from = nullptr;
        if (from == nullptr || extent == nullptr)
        {
            // Absent or of another type: the current value, or a zero value without one.
            if (fromStored && fallback != nullptr)
                return Convert(current, &current, fallback, false, nullptr, depth);
            WriteZero(current, depth);
        }
        else if (TypeTreesEqual(current, *from) && SameAlignmentPhase(current, *extent))
        {
            Append(source.Data() + extent->begin, extent->end - extent->begin);
        }
        else if (current.m_IsArray != 0)
        {
            const int32_t count = extent->count;
            Append(&count, 4);
            const TypeTreeNode& element = current.m_Children.back();
            const TypeTreeNode& fromElement = from->m_Children.back();
            Extent scratch;
            for (int32_t i = 0; i < count; ++i)
            {
                const Extent* part = nullptr;
                if (!source.Element(*from, *extent, i, scratch, part))
                    return false;
                // Elements get no fallback, since a stored element has no counterpart among the
                // defaults. A field missing inside an element therefore becomes zero.
                if (!Convert(element, &fromElement, part, fromStored, nullptr, depth + 1))
                    return false;
            }
        }
        else if (IsLeaf(current))
        {
            // Reached by a leaf that differs only in such things as its name or version;
            // Compatible has already made sure that the sizes match.
            Append(source.Data() + extent->begin, extent->end - extent->begin);
        }
        else
        {
            // Stored {a, b} against current {b, c}: b is found at stored index 1, while its
            // fallback is default part 0; c has no match and takes default part 1. The stored a is
            // never asked for and so drops out.
            size_t currentIndex = 0;
            for (const TypeTreeNode& child : current.m_Children)
            {
                size_t fromIndex = 0;
                const TypeTreeNode* match = fromStored ? FindStoredChild(*from, child, fromIndex) : nullptr;
                if (!fromStored)
                {
                    match = &child; // the defaults are laid out as the current tree
                    fromIndex = currentIndex;
                }
                const Extent* matchExtent =
                    match != nullptr && fromIndex < extent->parts.size() ? &extent->parts[fromIndex] : nullptr;
                const Extent* childFallback = fallback != nullptr && currentIndex < fallback->parts.size()
                                                  ? &fallback->parts[currentIndex]
                                                  : nullptr;
                if (!Convert(child, match, matchExtent, fromStored, childFallback, depth + 1))
                    return false;
                ++currentIndex;
            }
        }
        // Padding depends on where the value ended in the output, not on where it ended in the
        // source.
        if (current.m_MetaFlag & kMetaFlagAlignBytes)
            m_Out.resize(Aligned(m_Out.size()), 0);
        return true;
    }

private:
    // Bytes with alignment points inside copy as they are only at the same offset modulo 4.
    bool SameAlignmentPhase(const TypeTreeNode& node, const Extent& extent) const
    {
        // A value at source offset 6 going to output offset 8 has phases 2 and 0, so its inner
        // padding would be wrong if copied. A node with no alignment point inside can go anywhere.
        return (node.m_MetaFlag & kMetaFlagAnyChildAligns) == 0 || (extent.begin & 3) == (m_Out.size() & 3);
    }

    void Append(const void* bytes, size_t size)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(bytes);
        m_Out.insert(m_Out.end(), begin, begin + size);
    }

    void WriteZero(const TypeTreeNode& node, int depth)
    {
        // The zero value of an array is an empty one: just a count of 0, with no elements.
        if (node.m_IsArray != 0)
            m_Out.resize(m_Out.size() + 4, 0);
        else if (node.m_Children.empty())
            m_Out.resize(m_Out.size() + static_cast<size_t>(std::max(node.m_ByteSize, 0)), 0);
        else if (depth <= kMaxDepth)
            for (const TypeTreeNode& child : node.m_Children)
                WriteZero(child, depth + 1);
        if (node.m_MetaFlag & kMetaFlagAlignBytes)
            m_Out.resize(Aligned(m_Out.size()), 0);
    }

    Measurer& m_Stored;
    Measurer& m_Defaults;
    std::vector<uint8_t>& m_Out;
};
} // namespace

bool ConvertToCurrentLayout(const TypeTreeNode& stored, const uint8_t* data, size_t size,
                            const TypeTreeNode& current, const uint8_t* defaults, size_t defaultsSize,
                            std::vector<uint8_t>& out, std::string& error)
{
    // The result is usable only when true is returned; after a failure `out` can hold the part
    // converted so far.
    out.clear();
    Measurer storedMeasurer(data, data != nullptr ? size : 0);
    Extent storedExtent;
    size_t position = 0;
    if (!storedMeasurer.Measure(stored, position, storedExtent, 0))
    {
        error = storedMeasurer.Error();
        return false;
    }
    Measurer defaultMeasurer(defaults, defaults != nullptr ? defaultsSize : 0);
    Extent defaultExtent;
    position = 0;
    // Defaults that are missing or do not measure are no error: fields absent from the stored data
    // then become zero.
    const bool haveDefaults =
        defaults != nullptr && defaultsSize != 0 && defaultMeasurer.Measure(current, position, defaultExtent, 0);
    Converter converter(storedMeasurer, defaultMeasurer, out);
    if (!converter.Convert(current, &stored, &storedExtent, true, haveDefaults ? &defaultExtent : nullptr, 0))
    {
        // Convert can also stop at its own depth limit, which leaves no reason in the measurer.
        error = storedMeasurer.Error().empty() ? "the stored layout cannot be converted" : storedMeasurer.Error();
        return false;
    }
    return true;
}

bool ReadObjectFromStoredLayout(::Object& object, const TypeTreeNode& stored, const uint8_t* data, size_t size,
                                int transferFlags)
{
    TypeTreeNode current;
    // The same flags are used for the tree, the defaults and the final read, because all three
    // must describe one layout.
    GenerateTypeTree(object, current, transferFlags);
    MemoryStreamBytes bytes;
    if (TypeTreesEqual(stored, current))
    {
        bytes.assign(data, data + size);
    }
    else
    {
        MemoryStreamBytes defaults;
        // Fields that the stored layout lacks thus keep the value the object has now, so a caller
        // sets its defaults before this call.
        WriteObjectToMemory(object, defaults, transferFlags);
        std::vector<uint8_t> converted;
        std::string error;
        if (!ConvertToCurrentLayout(stored, data, size, current, defaults.data(), defaults.size(), converted, error))
        {
            ErrorString("The stored data of a \"" + current.m_Type + "\" cannot be read: " + error);
            // Nothing has been read into the object yet, so it keeps its values.
            return false;
        }
        bytes.assign(converted.begin(), converted.end());
    }
    // Whichever way they came, the bytes are now in the current layout, as this read expects.
    ReadObjectFromMemory(object, bytes, transferFlags);
    return true;
}
