#pragma once
// A test base for property sheets: the device's built-in values in tables of the test's
// own, the error lines the sheets log, and the global sheet cleared after each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "base/Logging.h"

class SheetTestBase : public testing::Test
{
protected:
    float m_Vectors[BuiltinShaderParams::kVectorCount][4] = {};
    Matrix4x4f m_Matrices[BuiltinShaderParams::kMatrixCount];
    Prismel::TexEnv m_TexEnvs[BuiltinShaderParams::kTexEnvCount];

    // The error lines logged since the test began.
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    void SetUp() override
    {
        Errors().clear();
        SetLogPreprocessHook(CollectErrors);
        Prismel::BuiltinValueTables tables;
        tables.vectors = m_Vectors;
        tables.matrices = m_Matrices;
        tables.texEnvs = m_TexEnvs;
        Prismel::SetBuiltinValueTables(tables);
    }
    void TearDown() override
    {
        SetLogPreprocessHook(nullptr);
        Prismel::SetBuiltinValueTables(Prismel::BuiltinValueTables());
        Prismel::GetGlobalProperties().Clear();
    }

private:
    static void CollectErrors(std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
    {
        if (mode & kLogModeError)
            Errors().push_back(message);
    }
};
