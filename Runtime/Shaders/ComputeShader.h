/*
 * Defines the stored records of a compute shader and the class that owns them. A record's Transfer
 * function passes its fields in stream order and serves reading, writing and type-tree building
 * alike, so the order of the calls is the stored layout. The traits adapters let vectors of these
 * records go through the same transfer. The class keeps the stored lists apart from the runtime
 * tables, which CreateRuntime derives from them and DestroyRuntime drops.
 */
#pragma once
// Compute shader assets: kernels with their code and the description of the constant
// buffers, textures, samplers and buffers they bind. Loading builds a binding record per
// kernel and the constant buffers; the devices of this system run no compute, so the
// asset is loaded and released but never dispatched.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A property name as stored: the text, interned when read.
struct ComputeShaderName
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "name");
        // The id is not stored but made again from the text on reading. Code that changes `text`
        // by hand must also call Init, because CreateRuntime matches constant buffers by id.
        if constexpr (TransferFunction::kIsReading)
            id.Init(text.c_str());
    }
    std::string text;
    FastPropertyName id;
};

struct ComputeShaderResource
{
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
    ComputeShaderName name;
    int32_t bindPoint = 0;
};

// CreateRuntime packs both values into one 32-bit word, 16 bits each, so the upper half of a
// larger value is lost there.
struct ComputeShaderBuiltinSampler
{
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
    int32_t sampler = 0;
    int32_t bindPoint = 0;
};

// The runtime tables take nothing from these fields; they are carried so that the asset can be
// written back as it was read.
struct ComputeShaderParam
{
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
    ComputeShaderName name;
    int32_t type = 0, offset = 0, arraySize = 0, rowCount = 0, colCount = 0;
};

struct ComputeShaderCB
{
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
    ComputeShaderName name;
    // Must not be negative, and the sizes of the shader's buffers together must stay within
    // INT32_MAX, or CheckLimits refuses the shader.
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
};

// Entries in `cbs` refer to the shader's constant buffers by name and may come in any order. The
// other lists go by position: item k fills slot k of the matching table in KernelBindings.
struct ComputeShaderKernel
{
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code", 1);
        // The code is a run of single bytes of any length, so the stream is aligned again before
        // the next kernel or field.
        transfer.Align();
    }
    ComputeShaderName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
};

// The smallest stored size of each record, so that a damaged count is refused before the
// items are allocated.
template <class Record, size_t MinSize>
struct ComputeRecordTraits
{
    static const char* GetTypeString() { return Record::GetTypeString(); }
    // No padding follows an item; a kernel aligns the stream itself at the end of its Transfer.
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = MinSize;
    template <class TransferFunction>
    static void Transfer(Record& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};
// An empty name still takes 4 bytes, and the sizes below build on that.
template <> struct SerializeTraits<ComputeShaderName> : ComputeRecordTraits<ComputeShaderName, 4> {};
template <> struct SerializeTraits<ComputeShaderResource> : ComputeRecordTraits<ComputeShaderResource, 8> {};
template <> struct SerializeTraits<ComputeShaderBuiltinSampler> : ComputeRecordTraits<ComputeShaderBuiltinSampler, 8> {};
// 4 for the name and 4 for each of the five integers: 4 + 5 x 4 = 24.
template <> struct SerializeTraits<ComputeShaderParam> : ComputeRecordTraits<ComputeShaderParam, 24> {};
// Name, byte size and the count of an empty parameter list, 4 bytes each.
template <> struct SerializeTraits<ComputeShaderCB> : ComputeRecordTraits<ComputeShaderCB, 12> {};
// 4 for the name and 4 for the count of each of the six lists, the code included: 4 + 6 x 4 = 28.
template <> struct SerializeTraits<ComputeShaderKernel> : ComputeRecordTraits<ComputeShaderKernel, 28> {};

class ComputeShader : public NamedObject
{
public:
    static constexpr int kClassId = 72;
    static const char* GetClassStringStatic() { return "ComputeShader"; }
    // Each kernel binds at most this many of each resource kind; a shader has at most this
    // many constant buffers.
    enum { kMaxBindings = 16 };

    ComputeShader(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    ~ComputeShader() override;
    // Rebuilds the runtime state from the stored lists, so it can be called again after these have
    // changed.
    void OnAfterLoad(int) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Kernels, "kernels");
        transfer.Transfer(m_ConstantBuffers, "constantBuffers");
    }

    // Sits at the same index as its kernel in the kernel list. Slots past the end of a kernel's
    // texture, sampler or buffer list read 0, which can also be a real bind point, so the kernel's
    // list sizes say which slots count; in cbBindPoints an unbound slot is -1.
    struct KernelBindings
    {
        // 0 when there was no device to create the program.
        intptr_t program = 0;
        int32_t cbBindPoints[kMaxBindings] = {};
        int32_t textureBindPoints[kMaxBindings] = {};
        uint64_t textures[kMaxBindings] = {};
        uint32_t builtinSamplers[kMaxBindings] = {};
        int32_t inBindPoints[kMaxBindings] = {};
        uint32_t inBuffers[kMaxBindings] = {};
        int32_t outBindPoints[kMaxBindings] = {};
        uint32_t outBuffers[kMaxBindings] = {};
        uint32_t outValues[kMaxBindings] = {};
    };

    // Expects earlier runtime state to be gone already; OnAfterLoad calls DestroyRuntime first.
    void CreateRuntime();
    void DestroyRuntime();

    // Empty when the stored records break the binding limits; the reason goes to error.
    static bool CheckLimits(const std::vector<ComputeShaderKernel>& kernels, const std::vector<ComputeShaderCB>& cbs,
                            std::string& error);

    // Changes made through this reference reach the runtime tables at the next CreateRuntime.
    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    const std::vector<KernelBindings>& GetKernelBindings() const { return m_Bindings; }
    const std::vector<uint8_t>& GetConstantBufferData() const { return m_CBData; }
    // The index must be below the number of constant buffers; slots past it can still hold offsets
    // of an earlier load.
    int GetConstantBufferOffset(int index) const { return m_CBOffsets[index]; }
    int GetConstantBufferTotal() const { return m_CBTotal; }

private:
    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;
    std::vector<KernelBindings> m_Bindings;
    // One zero-filled block for the constant buffers; buffer i takes m_CBSizes[i] bytes starting
    // at m_CBOffsets[i].
    std::vector<uint8_t> m_CBData;
    int m_CBTotal = 0;
    int32_t m_CBOffsets[kMaxBindings] = {};
    uint32_t m_CBSizes[kMaxBindings] = {};
    uint32_t m_CBIds[kMaxBindings] = {};
    // How many slots of the three arrays above are valid; 0 after DestroyRuntime.
    int m_CBCount = 0;
};

void RegisterComputeShaderClass();
