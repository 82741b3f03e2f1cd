/*
 * Stores values in property sheets by integer name, reads them back through the finder for their
 * kind, and checks that texture environments fill a unit binding. The last test drives the global
 * state through start, shutdown and a second start, holding its own reference to the first sheet
 * across the shutdown.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/PropertySheet.h"

TEST(PropertySheet, StoresAndFindsEachKind)
{
    Prismel::PropertySheet sheet;
    EXPECT_EQ(sheet.FindFloat(1), nullptr);
    sheet.SetFloat(1, 2.5f);
    sheet.SetVector(2, 1, 2, 3, 4);
    Matrix4x4f m;
    m.SetTranslate(Vector3f(7, 8, 9));
    sheet.SetMatrix(3, m);
    const float block[3] = {1, 2, 3};
    // Matrices and value blocks are both read through FindMatrix; the count it fills in tells them
    // apart, 16 floats for name 3 and 3 for name 4.
    sheet.SetValueBlock(4, 3, block);
    sheet.SetTexture(5, 99, kTexDimCube);
    sheet.SetBuffer(6, 0x1234567890ull);
    EXPECT_EQ(*sheet.FindFloat(1), 2.5f);
    EXPECT_EQ(sheet.FindVector(2)[3], 4.0f);
    int count = 0;
    // The translation sits in elements 12 to 14, so element 13 is y, 8.
    EXPECT_EQ(sheet.FindMatrix(3, count)[13], 8.0f);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(sheet.FindMatrix(4, count)[2], 3.0f);
    EXPECT_EQ(count, 3);
    ASSERT_NE(sheet.FindTexEnv(5), nullptr);
    EXPECT_EQ(sheet.FindTexEnv(5)->textureID, 99u);
    EXPECT_EQ(*sheet.FindBuffer(6), 0x1234567890ull);
    // A negative count leaves nothing to find under name 7.
    sheet.SetValueBlock(7, -1, block);
    EXPECT_EQ(sheet.FindMatrix(7, count), nullptr);
    sheet.Clear();
    EXPECT_EQ(sheet.FindVector(2), nullptr);
}

TEST(TexEnv, PrepareDataWritesTheBinding)
{
    Prismel::TexEnv env;
    env.SetTexture(42, kTexDim3D);
    env.texGen = 3;
    env.mipBias = -0.5f;
    TextureUnitBinding binding;
    env.PrepareData(binding);
    EXPECT_EQ(binding.textureID, 42u);
    EXPECT_EQ(binding.GetDimension(), kTexDim3D);
    EXPECT_EQ(binding.GetTexGen(), 3);
    EXPECT_TRUE(binding.IsIdentity());
    EXPECT_EQ(binding.mipBias, -0.5f);
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    env.SetMatrix(m);
    // The binding takes on the new matrix through a second PrepareData call.
    env.PrepareData(binding);
    EXPECT_FALSE(binding.IsIdentity());
    EXPECT_EQ(binding.matrix[0], 2.0f);
}

// Shutdown lets go of the global sheet (a holder keeps its own reference) and the default
// environments; the next start makes a fresh sheet and the six defaults again.
TEST(PropertySheet, CleanupDropsTheGlobalSheetAndTheDefaultsAndAStartMakesThemAgain)
{
    Prismel::InitGlobalPropertySheet();
    ASSERT_TRUE(Prismel::DefaultTexEnvsExist());
    Prismel::PropertySheet* old = &Prismel::GetGlobalProperties();
    old->SetFloat(11, 3.0f);
    // Without this reference the shutdown could free the old sheet; the count read below would
    // then be invalid, and the fresh sheet might reuse its address and defeat the comparison.
    old->AddRef();
    const int before = old->GetRefCount();

    Prismel::CleanupGlobalState();
    EXPECT_EQ(old->GetRefCount(), before - 1);
    EXPECT_FALSE(Prismel::DefaultTexEnvsExist());

    Prismel::InitGlobalPropertySheet();
    EXPECT_TRUE(Prismel::DefaultTexEnvsExist());
    Prismel::PropertySheet& fresh = Prismel::GetGlobalProperties();
    EXPECT_NE(&fresh, old);
    EXPECT_EQ(fresh.FindFloat(11), nullptr);
    for (int d = 0; d < Prismel::kTexDimCount; ++d)
        EXPECT_EQ(Prismel::GetDefaultTexEnv(d).declaredDimension, d);
    old->Release();
}
