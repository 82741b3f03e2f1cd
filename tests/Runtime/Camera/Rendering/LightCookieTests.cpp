/*
 * Tests that a light's consistency check drops a cookie texture that does not suit the light's
 * type. One light goes through three rounds of setting a cookie, calling CheckConsistency, then
 * reading back the cookie id and the captured console text: a square and a wide cookie on a spot
 * light, then the wide one on a directional light. The type must be set before the check, since it
 * decides which rule applies.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/Light.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"
#include "tests/Runtime/Camera/Rendering/RenderingTestScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace light_cookie_test
{
// Returns null when the object cannot be created, so callers check the result before using it.
Texture2D* MakeTexture(int width, int height)
{
    auto* texture = dynamic_cast<Texture2D*>(ProduceObject(Texture2D::kClassId, 0, 40, kCreateObjectDefault));
    if (texture != nullptr)
        texture->InitTexture(width, height, kTexFormatARGB32, false, 1);
    return texture;
}
} // namespace light_cookie_test

TEST(LightCookie, SpotLightsRefuseCookiesThatAreNotSquare)
{
    rendering_test::StartClasses();
    TestConsoleText().clear();
    SetConsoleOutputHook(CaptureTestConsole);
    Movra::GameObject* lamp = CreateGameObject("Lamp", "Light", nullptr);
    Light* light = dynamic_cast<Light*>(lamp->FindComponentExact(Light::kClassId));
    ASSERT_NE(light, nullptr);
    light->SetType(kLightSpot);

    Texture2D* square = light_cookie_test::MakeTexture(64, 64);
    Texture2D* wide = light_cookie_test::MakeTexture(128, 64);
    ASSERT_NE(square, nullptr);
    ASSERT_NE(wide, nullptr);

    light->SetCookieID(square->GetInstanceID());
    light->CheckConsistency();
    EXPECT_EQ(light->GetCookieID(), square->GetInstanceID());
    EXPECT_EQ(TestConsoleText(), "");

    light->SetCookieID(wide->GetInstanceID());
    light->CheckConsistency();
    // Id 0 means no cookie: 128 x 64 is refused and cleared, not kept with a warning.
    EXPECT_EQ(light->GetCookieID(), 0);
    EXPECT_NE(TestConsoleText().find("Spotlight cookies must be square (width and height must be equal)"),
              std::string::npos)
        << TestConsoleText();
    // The texture used for lighting is derived from the cookie id, so it is recomputed before
    // being read.
    light->UpdateDerivedState();
    EXPECT_NE(light->GetLightTextureID(), wide->GetInstanceID()) << "falls back to the default spot cookie";

    // A directional light takes any 2D cookie.
    TestConsoleText().clear();
    light->SetType(kLightDirectional);
    light->SetCookieID(wide->GetInstanceID());
    light->CheckConsistency();
    EXPECT_EQ(light->GetCookieID(), wide->GetInstanceID());
    EXPECT_EQ(TestConsoleText(), "");

    SetConsoleOutputHook(nullptr);
    DestroyObjectImmediately(lamp);
    DestroyObjectImmediately(square);
    DestroyObjectImmediately(wide);
}
