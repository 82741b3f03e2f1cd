// The registration tour (data/demo/input/sdk-register-tour.txt) in the real player beside the
// stand-in SDK server: from the entry screen to the fast registration's name form, a name and
// a password typed twice, the registration and the login after it; a picture of the filled
// form (passwords as dots) over the demo frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
const char* const kTour = "sdk-register-tour";

std::string ReadRegisterTourFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Find(const std::string& text, const std::string& line, size_t from = 0)
{
    return text.find(line, from);
}
} // namespace

TEST(SdkRegisterTour, RegistersByNameFromTheEntryScreenAndLogsIn)
{
    ASSERT_EQ(DemoTour::Missing(kTour), "");
    const std::string output = DemoTour::Output(kTour);
    const size_t opened = Find(output, "FastRegisterView");
    ASSERT_NE(opened, std::string::npos) << output;
    const size_t registered = Find(output, "sdk: onRegister code 0");
    ASSERT_NE(registered, std::string::npos) << output;
    const size_t login = Find(output, "sdk: onLogin flag 0", registered);
    EXPECT_NE(login, std::string::npos) << output;
    EXPECT_NE(output.find("username demo_user", registered), std::string::npos);
    // The typed password reaches neither the log nor the player's streams.
    EXPECT_EQ(output.find("reg-pass-42"), std::string::npos);
    const std::string server = ReadRegisterTourFile(DemoTour::Folder(kTour) / "sdkserver.txt");
    EXPECT_NE(server.find("api/register 0"), std::string::npos) << server;
    EXPECT_NE(server.find("api/loginwithpasswd 0"), std::string::npos) << server;
    EXPECT_EQ(server.find("reg-pass-42"), std::string::npos);
}

TEST(SdkRegisterTour, ThePictureOfTheFilledNameForm)
{
    ASSERT_EQ(DemoTour::Missing(kTour), "");
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame(kTour, 200), shot, error)) << error;
    // The panel (400 x 344, centred in 1136 x 640) inside its rounded corners; the demo frame
    // around it is not this tour's to pin down.
    const int x = 372, y = 152, width = 392, height = 336;
    ASSERT_LE(x + width, shot.width);
    ASSERT_LE(y + height, shot.height);
    golden::Image region;
    region.width = width;
    region.height = height;
    for (int row = 0; row < height; ++row)
    {
        const auto from = shot.rgba.begin() + static_cast<long>(((y + row) * shot.width + x) * 4);
        region.rgba.insert(region.rgba.end(), from, from + width * 4);
    }
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(region, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/sdk-register-tour.png",
                                    golden::KeptFolder(), message))
        << message;
}
