#pragma once
// GPU programs: the program texts a device accepts (by their kind tag), the program object
// base, the description of a program's parameters and the gathering of their values from
// property sheets and the device's built-in values into one value buffer.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"

class ShaderErrors;
class BuiltinShaderParamValues;
class DisplayListRecorder;
class GpuProgramParameters;
namespace Prismel
{
class PropertySheet;
struct ParserVector;
}

// A fixed-function stage's constant colour: its vector property, else each component's literal
// or float property (the sheet's own, else the global sheet's); 0 where a property is absent.
void ResolveCombinerStageColor(const Prismel::ParserVector& color, const Prismel::PropertySheet& from, float out[4]);

enum GpuProgramType
{
    kGpuProgramUnknown = -1,
    kGpuProgramMetalVS = 1,
    kGpuProgramMetalFS = 2,
    kGpuProgramGLSLES = 6,
};

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

    int GetProgramType() const { return m_ProgramType; }
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

protected:
    int32_t m_ProgramType = kGpuProgramUnknown;
    bool m_NotSupported = false;
    uint8_t m_Reserved = 0;
    int32_t m_ImplValue = 0;
};

// Sorted property name IDs a material reads, with a count of the bytes their values take.
struct PropertyNamesSet
{
    std::vector<int32_t> names; // sorted
    int32_t valueSize = 0;
    bool Contains(int32_t nameID) const;
};

// Where a built-in per-object value lives in a program: the device writes these per draw.
struct BuiltinParamEntry
{
    int32_t location = -1;
    uint16_t rows = 0;
    uint16_t columns = 0;
    int32_t cbBindPoint = -1;
};

enum
{
    kBuiltinObjectMatrixParamCount = 15,
    kBuiltinInstanceVectorIndex = 15,
    kBuiltinObjectParamCount = 16,
};

struct BuiltinObjectParamTable
{
    BuiltinParamEntry entries[kBuiltinObjectParamCount];
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t arraySize;
        int32_t type;
        uint8_t rowCount;
        uint8_t colCount;
        bool isMatrix;
    };
    struct TextureParameter
    {
        int32_t nameID;
        int32_t index;
        int32_t samplerIndex;
        int32_t dim;
    };
    struct BufferParameter
    {
        int32_t nameID;
        int32_t index;
    };
    struct ConstantBuffer
    {
        int32_t nameID;
        std::vector<ValueParameter> valueParams;
        int32_t size;
        int32_t bindIndex;
    };
    enum State
    {
        kStateNew = 0,
        kStateChanged = 1,
        kStateReady = 2,
    };
    // Bytes each parameter takes in the value buffer.
    enum
    {
        kVectorValueBytes = 16,
        kMatrixValueBytes = 68,
        kTextureValueBytes = 88,
        kBufferValueBytes = 8,
    };

    GpuProgramParameters();
    ~GpuProgramParameters() { Destroy(); }
    GpuProgramParameters(const GpuProgramParameters&) = delete;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = delete;

    void AddVectorParam(int location, int type, int dimension, const char* name, int cbIndex,
                        PropertyNamesSet* names);
    void AddMatrixParam(int location, int type, const char* name, int rows, int columns, int cbIndex,
                        PropertyNamesSet* names);
    void AddTextureParam(int unit, int samplerUnit, const char* name, int dimension, PropertyNamesSet* names);
    void AddBufferParam(int bindPoint, const char* name, PropertyNamesSet* names);
    // Adds a constant buffer and answers its index.
    int AddConstantBuffer(const char* name, int size, int bindPoint);

    void MakeReady();
    void MakeReadyIfChanged()
    {
        if (m_State == kStateChanged)
            MakeReady();
    }
    const ValueParameter* FindParam(int nameID, int* outCBIndex = nullptr) const;
    const TextureParameter* FindTextureParam(int nameID, int dimension) const;

    // Writes the values into the buffer from start on and answers the end of what was
    // written. The incomplete flag is set when no sheet has a texture of the wanted dimension.
    // With a recorder (a display list being recorded), every value of the global sheet, the
    // device or the default gets a patch entry, so that a play looks it up again; its
    // position counts from recordBase (the recorded bytes' start), or from buffer.
    uint8_t* PrepareValues(const Prismel::PropertySheet* sheet, const BuiltinShaderParamValues& builtins,
                           uint8_t* buffer, DisplayListRecorder* recorder, bool* outMissingTexture,
                           const uint8_t* recordBase = nullptr) const;

    void Destroy();

    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinObjectParamTable& GetBuiltinParams() const { return m_BuiltinParams; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetState() const { return m_State; }

private:
    std::vector<ValueParameter>& ListFor(int cbIndex);
    int BindPointOf(int cbIndex) const;

    std::vector<ValueParameter> m_ValueParams;
    std::vector<uint64_t> m_NamedParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    BuiltinObjectParamTable m_BuiltinParams;
    int32_t m_ValuesSize = 0;
    int32_t m_State = kStateNew;
};

// The second argument of CreateGpuProgram: what creating a program produces besides it.
class CreateGpuProgramOutput
{
public:
    CreateGpuProgramOutput() = default;
    ~CreateGpuProgramOutput();
    CreateGpuProgramOutput(const CreateGpuProgramOutput&) = delete;
    CreateGpuProgramOutput& operator=(const CreateGpuProgramOutput&) = delete;

    GpuProgramParameters& MakeParameters();
    ShaderChannelBindings& MakeChannelBindings();
    ShaderErrors& MakeShaderErrors();

    GpuProgramParameters* GetParameters() const { return m_Params; }
    // Hands the parameters to the caller, which then owns them.
    GpuProgramParameters* TakeParameters()
    {
        GpuProgramParameters* taken = m_Params;
        m_Params = nullptr;
        return taken;
    }
    ShaderChannelBindings* GetChannelBindings() const { return m_ChannelBindings; }
    ShaderErrors* GetShaderErrors() const { return m_ShaderErrors; }
    // The material property names the caller wants counted (may be null).
    PropertyNamesSet* propertyNames = nullptr;
    int32_t implValue = 0;
    // Set by programs that draw each fog mode with a program of their own: the sub-program then
    // keeps one parameter set per fog mode.
    bool perFogModeParameters = false;

private:
    GpuProgramParameters* m_Params = nullptr;
    ShaderErrors* m_ShaderErrors = nullptr;
    ShaderChannelBindings* m_ChannelBindings = nullptr;
};

// Whether the text's kind tag runs on the current device.
bool IsGpuProgramSupported(const char* text);
// A program object for the render-thread device, or null (errors of unknown texts go to
// the output's error list).
GpuProgram* CreateGpuProgram(const std::string& text, CreateGpuProgramOutput& output);

// Device programs register their creators; a kind whose creator is absent yields null.
typedef GpuProgram* (*GlslProgramCreator)(const std::string& source, CreateGpuProgramOutput& output);
typedef GpuProgram* (*MetalProgramCreator)(const std::string& text, CreateGpuProgramOutput& output);
void SetGlslGpuProgramCreator(GlslProgramCreator creator);
void SetMetalGpuProgramCreator(MetalProgramCreator creator);
bool HasGlslGpuProgramCreator();
bool HasMetalGpuProgramCreator();
