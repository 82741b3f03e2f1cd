// Sprite and Sprites.DataUtility bodies reached by name, as managed code reaches them (the run
// time and the managed classes are started by the renderer binding tests' environment).
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
// The signature used for the call is deduced from the arguments, so each must already have the
// body's own parameter type. That is why a null sprite is passed as a cast ScriptingObjectPtr: a
// bare nullptr would deduce std::nullptr_t. A missing body is recorded as a failure, but the call
// still goes ahead.
template <class R, class... A>
R CallSprite(const char* name, A... arguments)
{
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
}

// Gives "Class: message" for a managed exception and an empty string when nothing was raised. An
// exception without a message still ends in the colon and space, as in "NullReferenceException: ".
// Other C++ exceptions pass through.
template <class F>
std::string SpriteRaised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return std::string(tressel::ClassName(object->klass)) + ": " +
               (object->message ? ScriptApi::StringToUtf8(object->message) : std::string());
    }
    return std::string();
}

class SpriteBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sprite = static_cast<Sprite*>(ProduceObject(Sprite::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(sprite, nullptr);
        sprite->SetRect(Rectf(0, 0, 32, 32));
        // All four edges differ, so a swapped edge changes the results: 2 left, 3 bottom, 4 right
        // and 5 top, as the inner UV values below read them.
        sprite->SetBorder(SpriteVector4{2, 3, 4, 5});
        sprite->GetRenderData().textureRect = Rectf(8, 16, 32, 32);
    }
    void TearDown() override
    {
        // Objects are looked up by instance ID first because a test may already have destroyed the
        // texture. The ID is 0 if SetUp could not produce a sprite, as TearDown still runs then.
        if (Object* object = FindObjectByInstanceId(spriteID()))
            DestroyObjectNoChecks(object);
        if (texture != nullptr && FindObjectByInstanceId(textureID) != nullptr)
            DestroyObjectNoChecks(texture);
    }
    int32_t spriteID() const { return sprite != nullptr ? sprite->GetInstanceID() : 0; }
    // Width and height differ so that a UV divided by the wrong side shows. The render data refers
    // to the texture by instance ID, which is also kept apart from the pointer for the lookup in
    // TearDown.
    void AttachTexture()
    {
        texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_TRUE(texture->InitTexture(64, 128, kTexFormatRGBA32, 0, 1));
        textureID = texture->GetInstanceID();
        sprite->GetRenderData().texture = PPtr<Texture2D>(textureID);
    }

    Sprite* sprite = nullptr;
    Texture2D* texture = nullptr;
    int32_t textureID = 0;
};

// The prefix is joined to the name by literal concatenation, so the argument must be a string
// literal.
#define SPRITE_CALL(name) "MovraEngine.Sprite::" name
#define DATA_UTILITY_CALL(name) "MovraEngine.Sprites.DataUtility::" name
} // namespace

TEST_F(SpriteBindingsTest, ReadAccessAndTheLayoutValues)
{
    AttachTexture();
    ScriptingObjectPtr self = GetScriptingWrapper(sprite);
    ASSERT_NE(self, nullptr);
    Rectf rect;
    CallSprite<void>(SPRITE_CALL("INTERNAL_get_textureRect"), self, &rect);
    EXPECT_EQ(rect, Rectf(8, 16, 32, 32));
    EXPECT_EQ(CallSprite<float>(SPRITE_CALL("get_pixelsPerUnit"), self), 100.0f);
    EXPECT_EQ(ScriptApi::GetInstanceID(CallSprite<ScriptingObjectPtr>(SPRITE_CALL("get_texture"), self)), textureID);
    Vector2f minSize;
    CallSprite<void>(DATA_UTILITY_CALL("Internal_GetMinSize"), self, &minSize);
    // The minimum size is the sum of opposite borders: 2 + 4 = 6 wide and 3 + 5 = 8 high.
    EXPECT_EQ(minSize, Vector2f(6, 8));
    const SpriteVector4 outer = CallSprite<SpriteVector4>(DATA_UTILITY_CALL("GetOuterUV"), self);
    // The texture rectangle's corners over the 64x128 texture: x runs from 8 to 8 + 32 = 40, y
    // from 16 to 16 + 32 = 48.
    EXPECT_EQ(outer, (SpriteVector4{8.0f / 64, 16.0f / 128, 40.0f / 64, 48.0f / 128}));
    const SpriteVector4 inner = CallSprite<SpriteVector4>(DATA_UTILITY_CALL("GetInnerUV"), self);
    // The outer corners moved in by the border: 8 + 2 = 10, 16 + 3 = 19, 40 - 4 = 36 and 48 - 5 =
    // 43.
    EXPECT_EQ(inner, (SpriteVector4{10.0f / 64, 19.0f / 128, 36.0f / 64, 43.0f / 128}));

    // A destroyed texture: both UV rectangles are the whole texture.
    DestroyObjectNoChecks(texture);
    texture = nullptr;
    EXPECT_EQ(CallSprite<SpriteVector4>(DATA_UTILITY_CALL("GetOuterUV"), self), (SpriteVector4{0, 0, 1, 1}));
    EXPECT_EQ(CallSprite<ScriptingObjectPtr>(SPRITE_CALL("get_texture"), self), nullptr);
}

TEST_F(SpriteBindingsTest, ATightlyPackedSpriteRefusesItsTextureRectangle)
{
    ScriptingObjectPtr self = GetScriptingWrapper(sprite);
    // Packed without the rectangle bit is the state that both rectangle queries refuse; line for
    // line, adding that bit further down lets the same query through.
    sprite->GetRenderData().settingsRaw = kSpriteSettingPacked;
    // Non-default values, so that a write made before the exception would be seen.
    Rectf rect(1, 1, 1, 1);
    EXPECT_EQ(SpriteRaised([&] { CallSprite<void>(SPRITE_CALL("INTERNAL_get_textureRect"), self, &rect); }),
              "MovraException: Sprite is not rectangle-packed. TextureRect is invalid.");
    EXPECT_EQ(rect, Rectf(1, 1, 1, 1)) << "nothing is written";
    Vector2f offset;
    EXPECT_EQ(SpriteRaised([&] { CallSprite<void>(SPRITE_CALL("Internal_GetTextureRectOffset"), self, &offset); }),
              "MovraException: Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    sprite->GetRenderData().settingsRaw = kSpriteSettingPacked | kSpriteSettingPackingRectangle;
    EXPECT_EQ(SpriteRaised([&] { CallSprite<void>(SPRITE_CALL("INTERNAL_get_textureRect"), self, &rect); }), "");
}

TEST_F(SpriteBindingsTest, ANullSpriteRaisesAnEmptyNullReference)
{
    EXPECT_EQ(SpriteRaised([] {
                  CallSprite<SpriteVector4>(DATA_UTILITY_CALL("GetPadding"), static_cast<ScriptingObjectPtr>(nullptr));
              }),
              "NullReferenceException: ");
    EXPECT_EQ(SpriteRaised([] {
                  CallSprite<float>(SPRITE_CALL("get_pixelsPerUnit"), static_cast<ScriptingObjectPtr>(nullptr));
              }),
              "NullReferenceException: ");
}
