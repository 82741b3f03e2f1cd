// GfxDeviceClient: display-list recording, the recording-only operations that take
// property references, and playing recorded lists.
#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"

bool GfxDeviceClient::OpenRecording()
{
    if (m_RecordingDepth > 0)
    {
        ErrorString("GfxDeviceClient: a display list is already being recorded");
        return false;
    }
    DisplayListRecorder& previous = *m_CurrentRecording;
    m_RecordingDepth = 1;
    m_IsRecording = true;
    CommandBuffer& entry = m_Buffers[1];
    entry.stream.ResetGrowable();
    entry.recording.Reset();
    std::memcpy(entry.recording.shaderActive, previous.shaderActive, sizeof(previous.shaderActive));
    entry.recording.shadersSet = false;
    m_CurrentRecording = &entry.recording;
    m_CurrentStream = &entry.stream;
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::CloseRecording(ThreadedDisplayList*& outList)
{
    outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    CommandBuffer& entry = m_Buffers[1];
    entry.stream.WriteValueType<int32_t>(kGfxCmd_ReturnFromDisplayList);
    const bool replayable = !entry.recording.notReplayable;
    ThreadedDisplayList* list =
        new ThreadedDisplayList(entry.stream.GetBuffer(), entry.stream.GetAllocatedSize(), entry.recording);
    entry.recording.Reset();
    entry.stream.ResetGrowable();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Serializing = m_Threaded && m_ContextHolds == 0;
    m_CurrentStream = m_Serializing ? &m_Buffers[0].stream : nullptr;
    m_CurrentRecording = &m_Buffers[0].recording;
    // Nothing reached the device while recording: play the list once now.
    list->Call(*this);
    if (!replayable)
    {
        list->Release();
        return false;
    }
    outList = list;
    return true;
}

void GfxDeviceClient::PlayDisplayListNow(ThreadedDisplayList* list)
{
    if (list == nullptr)
        return;
    if (m_Serializing)
    {
        ThreadedStreamBuffer* s = Writer();
        if (s != nullptr)
        {
            if (IsRecording())
            {
                // Played inside a recording: the new list keeps the called one alive, and the
                // worker takes its own reference whenever it enters it from a list.
                list->AddRef();
                m_CurrentRecording->children.push_back(list);
            }
            else
            {
                // The worker drops this reference when it reaches the list's end.
                list->AddRef();
            }
            s->WriteValueType<int32_t>(kGfxCmd_CallDisplayList);
            s->WriteValueType<void*>(list);
            list->WritePatchValues(*s);
        }
    }
    else if (m_Worker)
    {
        list->ApplyDirect();
        m_Worker->CallDisplayList(list);
    }
    RestoreAfterDisplayList(*list);
}

void GfxDeviceClient::RestoreAfterDisplayList(const ThreadedDisplayList& list)
{
    const int32_t fog = list.GetFogState();
    if (fog == -2)
        m_FogParams.mode = kFogDisabled;
    else if (fog >= 0)
        m_FogParams = list.GetFogCopy();
    const DisplayListRecorder& recorded = list.GetRecorder();
    if (recorded.shadersSet)
        std::memcpy(m_Buffers[0].recording.shaderActive, recorded.shaderActive, sizeof(recorded.shaderActive));
}

namespace
{
// A named reference's value and where it came from: the device's built-ins, the given sheet
// (the global one when none is given), the global sheet, or the shared default.
const float* LookUpReference(int nameID, bool vector, const Prismel::PropertySheet* sheet,
                             Prismel::PropertySource& source)
{
    const Prismel::PropertySheet& global = Prismel::GetGlobalProperties();
    const Prismel::PropertySheet& searched = sheet ? *sheet : global;
    const float* value = vector ? searched.FindVector(nameID, source) : searched.FindFloat(nameID, source);
    // A value found in the global sheet is a global one, not to be baked into a list.
    if (&searched == &global && source == Prismel::kPropertySourceSheet)
        source = Prismel::kPropertySourceGlobal;
    return value;
}
}

// A value of the sheet itself is baked into the list; a global, built-in or default one is
// taken again at every play.
void GfxDeviceClient::ResolveReference(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                                       int count, std::vector<DisplayListPatch>& patches, ThreadedStreamBuffer& stream)
{
    if (ref.nameID == -1)
    {
        std::memcpy(slot, ref.value, static_cast<size_t>(count) * 4);
        return;
    }
    Prismel::PropertySource source = Prismel::kPropertySourceDefault;
    const float* value = LookUpReference(ref.nameID, count == 4, sheet, source);
    std::memcpy(slot, value, static_cast<size_t>(count) * 4);
    if (!IsRecording() || source == Prismel::kPropertySourceSheet || source == Prismel::kPropertySourceUnnamed)
        return;
    // A built-in is read where the device keeps it; a global value is found again by name,
    // since the global sheet moves its values as it grows and a kept address would dangle.
    const float* storage = source == Prismel::kPropertySourceBuiltin ? value : nullptr;
    patches.push_back(DisplayListPatch{ref.nameID, storage,
                                       static_cast<uint64_t>(reinterpret_cast<uint8_t*>(slot) - stream.GetBuffer())});
}

void GfxDeviceClient::ResolveFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                                   ThreadedStreamBuffer& stream)
{
    ResolveReference(ref, sheet, slot, 1, m_CurrentRecording->floatPatches, stream);
}

void GfxDeviceClient::ResolveVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                                    ThreadedStreamBuffer& stream)
{
    ResolveReference(ref, sheet, slot, 4, m_CurrentRecording->vectorPatches, stream);
}

namespace
{
float ImmediateFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet)
{
    if (ref.nameID == -1)
        return ref.value[0];
    Prismel::PropertySource source;
    return *LookUpReference(ref.nameID, false, sheet, source);
}

void ImmediateVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float out[4])
{
    if (ref.nameID == -1)
    {
        std::memcpy(out, ref.value, 16);
        return;
    }
    Prismel::PropertySource source;
    std::memcpy(out, LookUpReference(ref.nameID, true, sheet, source), 16);
}
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                                          const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        SetBlendState(state, ImmediateFloat(alphaRef, sheet));
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetBlendState);
    s->WriteValueType<const void*>(state);
    if (float* slot = static_cast<float*>(s->GetWriteDataPointer(4, 4)))
        ResolveFloat(alphaRef, sheet, slot, *s);
}

void GfxDeviceClient::RecordSetMaterial(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                                        const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                                        const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        float a[4], d[4], sp[4], e[4];
        ImmediateVector(ambient, sheet, a);
        ImmediateVector(diffuse, sheet, d);
        ImmediateVector(specular, sheet, sp);
        ImmediateVector(emissive, sheet, e);
        SetMaterial(a, d, sp, e, ImmediateFloat(shininess, sheet));
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetMaterial);
    float* block = static_cast<float*>(s->GetWriteDataPointer(sizeof(gfxrec::Material), 4));
    if (block == nullptr)
        return;
    ResolveVector(ambient, sheet, block + 0, *s);
    ResolveVector(diffuse, sheet, block + 4, *s);
    ResolveVector(specular, sheet, block + 8, *s);
    ResolveVector(emissive, sheet, block + 12, *s);
    ResolveFloat(shininess, sheet, block + 16, *s);
}

void GfxDeviceClient::RecordSetColor(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        float c[4];
        ImmediateVector(color, sheet, c);
        SetColor(c);
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetColor);
    if (float* slot = static_cast<float*>(s->GetWriteDataPointer(16, 4)))
        ResolveVector(color, sheet, slot, *s);
}

void GfxDeviceClient::RecordEnableFog(int fogMode, const ShaderPropertyRef& start, const ShaderPropertyRef& end,
                                      const ShaderPropertyRef& density, const ShaderPropertyRef& color,
                                      const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        GfxFogParams fog;
        fog.mode = fogMode;
        float c[4];
        ImmediateVector(color, sheet, c);
        fog.color = ColorRGBAf(c[0], c[1], c[2], c[3]);
        fog.start = ImmediateFloat(start, sheet);
        fog.end = ImmediateFloat(end, sheet);
        fog.density = ImmediateFloat(density, sheet);
        EnableFog(fog);
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_EnableFog);
    uint8_t* block = static_cast<uint8_t*>(s->GetWriteDataPointer(sizeof(GfxFogParams), 4));
    if (block == nullptr)
        return;
    m_CurrentRecording->fogMark = static_cast<int32_t>(block - s->GetBuffer());
    const int32_t mode = fogMode;
    std::memcpy(block, &mode, 4);
    float* values = reinterpret_cast<float*>(block + 4);
    ResolveVector(color, sheet, values, *s);
    ResolveFloat(start, sheet, values + 4, *s);
    ResolveFloat(end, sheet, values + 5, *s);
    ResolveFloat(density, sheet, values + 6, *s);
    std::memcpy(&m_FogParams, block, sizeof(GfxFogParams));
}
