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
// Each test calls this first, and the flag lets only the first call through, so the tests of this
// file can run alone or in any order.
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
    // Width and height differ on purpose: a swap of the two would show in the texel size, which is
    // 1/8, 1/4, 8, 4 here.
    ASSERT_TRUE(texture->InitTexture(8, 4, kTexFormatARGB32, false, 1));
    texture->UploadUnchanged();

    // The test sets only the texture, under the plain name. The sheet itself fills the vectors
    // whose names end in _TexelSize and _ST, so the three names must share their stem.
    const int name = FastPropertyName("_TexEnvUsersMain").index;
    const int st = FastPropertyName("_TexEnvUsersMain_ST").index;
    const int texel = FastPropertyName("_TexEnvUsersMain_TexelSize").index;
    Prismel::PropertySheet sheet;
    // The pointer is into the sheet, and the checks below read the same environment again after
    // each change, so the sheet must outlive it and the texture is not set anew.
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
    // Writing the field through GetSettings tells nobody; this call is what carries 0.75 to the
    // environments. SetMipMapBias above needed no such second step.
    texture->ApplySettings();
    EXPECT_EQ(env->mipBias, 0.75f);
    texture->SetUVScale(0.5f, 0.25f);
    const float* placement = sheet.FindVector(st);
    EXPECT_FLOAT_EQ(placement[0], 0.5f);
    EXPECT_FLOAT_EQ(placement[1], 0.25f);

    // The sheet still owns the environment after the texture is gone. Destruction has to clear its
    // pointer, or the environment would be left pointing at a dead object.
    DestroyObjectNoChecks(texture);
    EXPECT_EQ(env->textureObject, nullptr);
}

TEST(TextureTexEnvUsers, EmptyEnvironmentsBindTheDefaultTextures)
{
    REQUIRE_GLES3_DEVICE();
    StartTexEnvTextureClasses();
    InitializeBuiltinTextures();
    // The last value stands for a dimension other than the two named ones; it too must give a
    // texture that is not 0 and is the same from both functions.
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

// Reloading after a lost context and cleaning up before destruction let every environment go;
// a master texture limit change reloads too but keeps them.
TEST(TextureTexEnvUsers, ReloadAllAndCleanupDetachEveryUser)
{
    REQUIRE_GLES3_DEVICE();
    StartTexEnvTextureClasses();
    Texture2D* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatARGB32, false, 1));
    texture->UploadUnchanged();
    const int nameA = FastPropertyName("_TexEnvDetachA").index;
    const int nameB = FastPropertyName("_TexEnvDetachB").index;
    Prismel::PropertySheet first, second;

    // One way of reloading every texture, and whether the environments are expected to let go of
    // the texture afterwards.
    struct Case
    {
        const char* name;
        void (*reload)();
        bool detached;
    };
    const Case cases[] = {
        {"master texture limit", [] { Texture::SetMasterTextureLimit(Texture::GetMasterTextureLimit() + 1, true); },
         false},
        {"reload all", [] { Texture::ReloadAll(true, true, false); }, true},
        {"unload only", [] { Texture::ReloadAll(true, false, false); }, true},
    };
    // The first case raises the limit by one, so the old value is kept to be restored after the
    // loop.
    const int limit = Texture::GetMasterTextureLimit();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set again in each round because a detaching case leaves both sheets without the texture.
        // After the first case they are still attached, and setting the same texture again must
        // leave the count at 2, not raise it to 4.
        const Prismel::TexEnv* a = first.SetTexture(nameA, texture);
        const Prismel::TexEnv* b = second.SetTexture(nameB, texture);
        ASSERT_EQ(texture->GetTexEnvUsers().Size(), 2u);
        c.reload();
        EXPECT_EQ(texture->GetTexEnvUsers().Size(), c.detached ? 0u : 2u);
        EXPECT_EQ(a->textureObject, c.detached ? nullptr : texture);
        EXPECT_EQ(b->textureObject, c.detached ? nullptr : texture);
        if (c.detached)
        {
            EXPECT_EQ(a->userIndex, 0u);
            EXPECT_EQ(b->userIndex, 0u);
        }
        // A detached environment is not told of later changes.
        texture->SetMipMapBias(texture->GetMipMapBias() + 1.0f);
        // The texture's bias has just grown by one, so the two values can be equal only if the
        // environment was told of the change.
        EXPECT_EQ(a->mipBias == texture->GetMipMapBias(), !c.detached);
    }
    Texture::SetMasterTextureLimit(limit, true);
    // The last case unloaded the texture without uploading it again, so it is uploaded here before
    // a sheet takes it once more.
    texture->UploadUnchanged();

    const Prismel::TexEnv* env = first.SetTexture(nameA, texture);
    ASSERT_EQ(env->textureObject, texture);
    // Cleanup gives up the device texture and the users but leaves the object alive, which is why
    // it can still be queried below and must still be destroyed.
    EXPECT_TRUE(texture->CleanupBeforeDestroy());
    EXPECT_EQ(texture->GetTextureID(), 0u);
    EXPECT_EQ(env->textureObject, nullptr);
    EXPECT_EQ(texture->GetTexEnvUsers().Size(), 0u);
    DestroyObjectNoChecks(texture);
}
