#pragma once
// Names of the renderer's built-in shader parameters (vectors, camera matrices, texture
// environments, and the per-object matrices and instance vector the device writes per draw)
// with their lookups; property names of built-ins map to these numbers.
// Comparison is case-sensitive. The tables are built on first use by the property names.
namespace BuiltinShaderParams
{
enum
{
    kVectorCount = 118,
    kMatrixCount = 15,
    kTexEnvCount = 14,
    kObjectMatrixCount = 15,
};

void Initialize();
void Cleanup();
bool IsInitialized();

bool Find(const char* name, int& index);
bool FindMatrix(const char* name, int& index);
bool FindTexture(const char* name, int& index);
bool FindObjectMatrix(const char* name, int& index);
// The instance vector movra_Scale.
bool IsInstanceVector(const char* name);
}

// Null for a number outside the table.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinObjectMatrixParamName(int index);
const char* GetBuiltinInstanceVectorParamName();
