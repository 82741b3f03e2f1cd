/*
 * Loads compute shader assets and turns their stored records into runtime state. Reading checks
 * the stream and the binding limits and empties the asset on failure. After loading, earlier
 * runtime state is dropped, then a program and a table of bind points per kernel are made, plus
 * one shared block for the constant buffers. The limits must hold before the tables are filled,
 * since these are fixed arrays of kMaxBindings slots. Without a graphics device the tables and the
 * block are still built.
 */
#include "Runtime/Shaders/ComputeShader.h"

#include <climits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace ComputeShaderUnit
{
void RegisterComputeShaderRecord()
{
    EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(ComputeShader::kClassId, NamedObject::kClassId, ComputeShader::GetClassStringStatic(),
                  sizeof(ComputeShader), &ProduceObjectOf<ComputeShader>, false);
}

// Sixteen items pass and 17 fail, because the arrays in KernelBindings have 16 slots. The text in
// `what` serves the message alone.
bool CheckCount(size_t count, const char* what, const std::string& kernel, std::string& error)
{
    if (count <= ComputeShader::kMaxBindings)
        return true;
    error = FormatString("kernel '%s' has %zu %s (at most %d)", kernel.c_str(), count, what,
                         int(ComputeShader::kMaxBindings));
    return false;
}
} // namespace ComputeShaderUnit

ComputeShader::~ComputeShader() { DestroyRuntime(); }

void ComputeShader::VirtualWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
// Kernels and constant buffers hold names, numbers and code but no object references, so the base
// class's fields are enough here.
void ComputeShader::VirtualRemapPPtrs(PPtrRemapTransfer& transfer) { NamedObject::Transfer(transfer); }
void ComputeShader::VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer)
{
    transfer.BeginField("Base", GetClassStringStatic(), this, 0);
    Transfer(transfer);
    transfer.EndField();
}

void ComputeShader::VirtualRead(BinaryReadTransfer& transfer)
{
    Transfer(transfer);
    // Assets arrive in bundles: a damaged record or one past the binding limits is refused
    // whole rather than half-used.
    std::string error;
    // The stream state comes first: after an overrun the counts mean nothing, so the limits are
    // not looked at.
    if (transfer.GetReader().IsOutOfRange())
        error = "the stored record is truncated or damaged";
    else
        CheckLimits(m_Kernels, m_ConstantBuffers, error);
    if (!error.empty())
    {
        ErrorString(FormatString("Compute shader '%s' refused: %s", GetName(), error.c_str()));
        // With both lists empty, a later CreateRuntime passes its check and makes no kernel
        // programs and a block of 0 bytes.
        m_Kernels.clear();
        m_ConstantBuffers.clear();
    }
}

bool ComputeShader::CheckLimits(const std::vector<ComputeShaderKernel>& kernels,
                                const std::vector<ComputeShaderCB>& cbs, std::string& error)
{
    using ComputeShaderUnit::CheckCount;
    if (cbs.size() > kMaxBindings)
    {
        error = FormatString("%zu constant buffers (at most %d)", cbs.size(), int(kMaxBindings));
        return false;
    }
    // The buffers share one block: their sizes must add up to a size the block can have.
    int64_t total = 0;
    for (const ComputeShaderCB& cb : cbs)
    {
        // The sum is 64-bit and cannot wrap here: 2000000000 and 200000000 add up to 2200000000,
        // past INT32_MAX, so the second buffer is refused.
        total += cb.byteSize;
        if (cb.byteSize < 0 || total > INT32_MAX)
        {
            error = FormatString("constant buffer '%s' has a size of %d bytes past the limit", cb.name.text.c_str(),
                                 cb.byteSize);
            return false;
        }
    }
    for (const ComputeShaderKernel& kernel : kernels)
    {
        if (!CheckCount(kernel.textures.size(), "textures", kernel.name.text, error) ||
            !CheckCount(kernel.builtinSamplers.size(), "built-in samplers", kernel.name.text, error) ||
            !CheckCount(kernel.inBuffers.size(), "input buffers", kernel.name.text, error) ||
            !CheckCount(kernel.outBuffers.size(), "output buffers", kernel.name.text, error))
            return false;
    }
    return true;
}

void ComputeShader::OnAfterLoad(int)
{
    // On a repeated load the old program handles and buffer ids must be released before
    // CreateRuntime overwrites them.
    DestroyRuntime();
    CreateRuntime();
}

void ComputeShader::CreateRuntime()
{
    std::string error;
    // Checked again because GetKernels and GetConstantBuffers hand out lists that can be changed
    // after reading.
    if (!CheckLimits(m_Kernels, m_ConstantBuffers, error))
    {
        ErrorString(FormatString("Compute shader '%s' refused: %s", GetName(), error.c_str()));
        return;
    }
    GfxDevice* device = CurrentGfxDevice();
    m_Bindings.assign(m_Kernels.size(), KernelBindings());
    for (size_t i = 0; i < m_Kernels.size(); ++i)
    {
        const ComputeShaderKernel& kernel = m_Kernels[i];
        KernelBindings& record = m_Bindings[i];
        record.program = device ? device->CreateComputeProgram(kernel.code.data(), kernel.code.size()) : 0;
        // -1 marks a constant buffer this kernel does not bind, as 0 can be a real bind point.
        for (int32_t& bindPoint : record.cbBindPoints)
            bindPoint = -1;
        for (const ComputeShaderResource& entry : kernel.cbs)
        {
            for (size_t l = 0; l < m_ConstantBuffers.size(); ++l)
            {
                // Matched by interned name id. A name no buffer has is passed over; of two buffers
                // with one name the first gets the bind point.
                if (m_ConstantBuffers[l].name.id == entry.name.id)
                {
                    record.cbBindPoints[l] = entry.bindPoint;
                    break;
                }
            }
        }
        for (size_t k = 0; k < kernel.textures.size(); ++k)
            record.textureBindPoints[k] = kernel.textures[k].bindPoint;
        // The sampler goes to the high 16 bits and the bind point to the low ones: sampler 2 at
        // bind point 3 becomes 0x00020003. The mask keeps a negative bind point out of the
        // sampler's bits.
        for (size_t k = 0; k < kernel.builtinSamplers.size(); ++k)
            record.builtinSamplers[k] = (static_cast<uint32_t>(kernel.builtinSamplers[k].bindPoint) & 0xFFFFu) |
                                        (static_cast<uint32_t>(kernel.builtinSamplers[k].sampler) << 16);
        for (size_t k = 0; k < kernel.inBuffers.size(); ++k)
            record.inBindPoints[k] = kernel.inBuffers[k].bindPoint;
        for (size_t k = 0; k < kernel.outBuffers.size(); ++k)
            record.outBindPoints[k] = kernel.outBuffers[k].bindPoint;
    }
    m_CBTotal = 0;
    m_CBCount = static_cast<int>(m_ConstantBuffers.size());
    for (int i = 0; i < m_CBCount; ++i)
    {
        const int size = m_ConstantBuffers[size_t(i)].byteSize;
        // Buffers lie back to back: sizes 64, 32 and 16 give offsets 0, 64 and 96 and a total of
        // 112.
        m_CBOffsets[i] = m_CBTotal;
        m_CBSizes[i] = static_cast<uint32_t>(size);
        m_CBIds[i] = 0;
        m_CBTotal += size;
    }
    m_CBData.assign(size_t(m_CBTotal), 0);
    if (device)
        device->CreateComputeConstantBuffers(m_CBCount, m_CBSizes, m_CBIds);
}

void ComputeShader::DestroyRuntime()
{
    GfxDevice* device = CurrentGfxDevice();
    for (KernelBindings& record : m_Bindings)
    {
        if (device)
            device->DestroyComputeProgram(record.program);
    }
    m_Bindings.clear();
    // The count is reset after this call, which needs it to know how many ids to release.
    if (device)
        device->DestroyComputeConstantBuffers(m_CBCount, m_CBIds);
    m_CBCount = 0;
    m_CBData.clear();
    m_CBTotal = 0;
}

void RegisterComputeShaderClass()
{
    if (HasClassRegistration(ComputeShader::kClassId))
        return;
    AddClassRegistration(ComputeShader::kClassId, &ComputeShaderUnit::RegisterComputeShaderRecord);
}
