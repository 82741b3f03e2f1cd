/*
 * Checks the lookups behind the device queries: model string to generation, generation to screen
 * density, and target setting plus generation to render size. The first three tests pass tables of
 * cases straight to the functions. The last one goes through the Movra wrappers, which take the
 * model from the machine itself, and follows a Linux machine through the same chain as generation
 * 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Platform/DeviceModel.h"
#include "platform/uikit/UIDevice.h"

TEST(DeviceModel, ModelIdentifiersMapToTheirGenerations)
{
    // A model of a known family without a generation of its own gets the family's fallback:
    // iPhone8,4 gives 10001, iPad1,2 gives 10002 and iPod4,2 gives 10003. A name from no family,
    // such as x86_64, gives 0.
    const std::vector<std::pair<const char*, int>> cases = {
        {"iPhone2,1", 3},   {"iPhone2,2", 10001}, {"iPhone3,1", 8},   {"iPhone3,3", 8},    {"iPhone4,1", 11},
        {"iPhone5,1", 13},  {"iPhone5,2", 13},    {"iPhone5,3", 17},  {"iPhone5,4", 17},   {"iPhone6,2", 18},
        {"iPhone7,2", 21},  {"iPhone7,1", 22},    {"iPhone8,1", 25},  {"iPhone8,2", 26},   {"iPhone8,4", 10001},
        {"iPhone9,1", 10001}, {"iPod1,1", 4},     {"iPod2,1", 5},     {"iPod3,1", 6},      {"iPod4,1", 9},
        {"iPod4,2", 10003}, {"iPod5,1", 14},      {"iPod7,1", 10003}, {"iPad1,1", 7},      {"iPad1,2", 10002},
        {"iPad2,4", 10},    {"iPad2,5", 15},      {"iPad3,3", 12},    {"iPad3,4", 16},     {"iPad4,1", 19},
        {"iPad4,3", 19},    {"iPad4,4", 20},      {"iPad4,6", 20},    {"iPad4,7", 23},     {"iPad5,1", 10002},
        {"iPad5,3", 24},    {"iPad6,3", 28},      {"iPad6,4", 28},    {"iPad6,7", 27},     {"iPad6,8", 27},
        {"iPad6,11", 10002}, {"x86_64", 0},       {"aarch64", 0},     {"", 0},
    };
    for (const auto& [model, generation] : cases)
        EXPECT_EQ(DeviceGenerationForModel(model), generation) << model;
    EXPECT_EQ(DeviceGenerationForModel(nullptr), 0);
}

TEST(DeviceModel, GenerationsGiveTheirScreenDensity)
{
    // The family fallbacks have a density too, but numbers outside the mapped ones give -1: 29
    // lies just past the last generation and 10000 just before the fallbacks.
    const std::vector<std::pair<int, float>> cases = {
        {1, 163}, {6, 163},  {15, 163},   {7, 132},     {10, 132},    {12, 264},    {27, 264},   {10002, 264},
        {22, 401}, {26, 401}, {8, 326},   {28, 326},    {10001, 326}, {10003, 326}, {0, -1},     {29, -1},
        {10000, -1},
    };
    for (const auto& [generation, dpi] : cases)
        EXPECT_EQ(ScreenDPIForGeneration(generation), dpi) << generation;
}

TEST(DeviceModel, TargetResolutionScalesOrFixesTheSize)
{
    struct Case
    {
        int target;
        int generation;
        uint32_t width, height;
    };
    // The rows belong to the 640 by 960 screen passed below. Target 3 gives 384 by 576 for
    // generation 8, a factor of 0.6, but 0.5 for 7 and 0.75 for 22. Target 7 gives 768 by 1024,
    // and 0 and 99 keep the screen size.
    const Case cases[] = {
        {3, 8, 384, 576},   {3, 7, 320, 480},   {3, 22, 480, 720},  {4, 8, 512, 768},  {4, 7, 480, 720},
        {4, 22, 640, 960},  {5, 22, 320, 480},  {6, 8, 640, 960},   {6, 0, 640, 960},  {7, 0, 768, 1024},
        {0, 8, 640, 960},   {99, 8, 640, 960},
    };
    for (const Case& c : cases)
    {
        // No row expects 1, so an output that is left unwritten fails the check.
        uint32_t width = 1, height = 1;
        TargetResolutionFor(c.target, c.generation, 640.0f, 960.0f, &width, &height);
        EXPECT_EQ(width, c.width) << c.target << "/" << c.generation;
        EXPECT_EQ(height, c.height) << c.target << "/" << c.generation;
    }
    // A nonsensical screen size gives an empty size, never a wrapped one.
    uint32_t width = 1, height = 1;
    // Converting a negative or NaN float to an unsigned integer is undefined in C++, so such sizes
    // must be caught before the cast.
    TargetResolutionFor(1, 0, -5.0f, __builtin_nanf(""), &width, &height);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST(DeviceModel, ALinuxMachineIsAnUnknownDeviceWithRealNames)
{
    UIDevice& device = UIDevice::currentDevice();
    // An assertion, because building a std::string from null on the next line would be undefined.
    ASSERT_NE(MovraDeviceModel(), nullptr);
    EXPECT_EQ(std::string(MovraDeviceModel()), device.machine());
    EXPECT_EQ(MovraDeviceGeneration(), 0);
    // An unknown generation has no density, whatever display shows the frames.
    EXPECT_EQ(MovraScreenDPI(), -1.0f);
    EXPECT_EQ(MovraScreenDPI(), -1.0f);
    uint32_t width = 0, height = 0;
    // Generation 0 has a factor of 0.75 at target 3, so 1000 by 2000 becomes 750 by 1500.
    MovraQueryTargetResolution(3, 1000.0f, 2000.0f, &width, &height);
    EXPECT_EQ(width, 750u);
    EXPECT_EQ(height, 1500u);

    EXPECT_EQ(std::string(MovraSystemName()), device.systemName());
    EXPECT_EQ(std::string(MovraSystemVersion()), device.systemVersion());
    EXPECT_EQ(std::string(MovraDeviceName()), device.name());
    EXPECT_EQ(MovraAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(MovraAdvertisingTrackingEnabled());
}
