// Textures as seen by texture environments: their users follow mip bias and UV scale changes,
// and environments without a texture bind the built-in default textures.
#include <gtest/gtest.h>

#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/Textures/Objects/TextureClassesStart.h"

namespace
{
void StartTexEnvTextureClasses()
{
    static bool started = false;
    if (!started)
    {
        started = true;
        StartTextureClassesForTests();
    }
}
}

TEST(TextureTexEnvUsers, SheetFollowsTheTextureAndForgetsItWhenDestroyed)
{
    REQUIRE_GLES3_DEVICE();
    StartTexEnvTextureClasses();
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatARGB32, false, 1));
    texture->UploadUnchanged();

    const int name = FastPropertyName("_TexEnvUsersMain").index;
    const int st = FastPropertyName("_TexEnvUsersMain_ST").index;
    const int texel = FastPropertyName("_TexEnvUsersMain_TexelSize").index;
    Prismel::PropertySheet sheet;
    const Prismel::TexEnv* env = sheet.SetTexture(name, texture);
    EXPECT_EQ(env->textureID, texture->GetTextureID());
    EXPECT_EQ(env->dimension, kTexDim2D);
    const float* size = sheet.FindVector(texel);
    EXPECT_FLOAT_EQ(size[0], 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(size[1], 1.0f / 4.0f);
    EXPECT_FLOAT_EQ(size[2], 8.0f);
    EXPECT_FLOAT_EQ(size[3], 4.0f);

    EXPECT_EQ(texture->GetTexEnvUsers().Size(), 1u);
    EXPECT_EQ(env->textureObject, texture);
    texture->SetMipMapBias(-1.5f);
    EXPECT_EQ(texture->GetMipMapBias(), -1.5f);
    EXPECT_EQ(env->mipBias, -1.5f);
    // Settings changed as a whole (a reload keeps them across reading) reach the users with
    // the next application.
    texture->GetSettings().m_MipBias = 0.75f;
    texture->ApplySettings();
    EXPECT_EQ(env->mipBias, 0.75f);
    texture->SetUVScale(0.5f, 0.25f);
    const float* placement = sheet.FindVector(st);
    EXPECT_FLOAT_EQ(placement[0], 0.5f);
    EXPECT_FLOAT_EQ(placement[1], 0.25f);

    DestroyObjectNoChecks(texture);
    EXPECT_EQ(env->textureObject, nullptr);
}

TEST(TextureTexEnvUsers, EmptyEnvironmentsBindTheDefaultTextures)
{
    REQUIRE_GLES3_DEVICE();
    StartTexEnvTextureClasses();
    InitializeBuiltinTextures();
    const int dimensions[] = {kTexDim2D, kTexDimCube, 5};
    for (int dimension : dimensions)
    {
        SCOPED_TRACE(dimension);
        TextureUnitSetup out;
        Prismel::GetDefaultTexEnv(dimension).PrepareData(0, -1, nullptr, out);
        EXPECT_NE(out.textureID, 0u);
        EXPECT_EQ(out.textureID, GetDefaultTextureIDForDimension(dimension));
    }
}
