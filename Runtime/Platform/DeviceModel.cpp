/*
 * Turns the hardware model string into a generation number, then looks up screen density and
 * rendering size from that number. A model string goes through the model rows first and falls back
 * to the family rows when they give nothing. DeviceGenerationForModel, ScreenDPIForGeneration and
 * TargetResolutionFor work from their arguments alone, while the Movra functions feed them this
 * device's values. Text answers are kept in once-guarded holders and the two numeric answers in
 * atomics.
 */
#include "Runtime/Platform/DeviceModel.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/uikit/UIDevice.h"

namespace
{
enum MatchKind
{
    kExact,
    kPrefix,
};

// Generation by the number after a prefix; 0 means the row does not match.
typedef int (*GenerationByNumber)(long number);

// One row of the model table: kind selects whether the whole string or just its beginning must
// match.
struct ModelRow
{
    MatchKind kind;
    const char* identifier;
    int generation;               // used when byNumber is null
    GenerationByNumber byNumber;  // null: the fixed generation
};

// Rows are tried from the top, and a row that yields 0 lets the search go on. For example
// "iPad5,1" matches the "iPad5," row but its function returns 0, so the model ends as 10002
// through the family table.
const ModelRow kModelRows[] = {
    {kExact, "iPhone2,1", 3, nullptr},
    {kPrefix, "iPhone3,", 8, nullptr},
    {kPrefix, "iPhone4,", 11, nullptr},
    {kPrefix, "iPhone5,", 0, [](long n) { return n > 2 ? 17 : 13; }},
    {kPrefix, "iPhone6,", 18, nullptr},
    {kPrefix, "iPhone7,2", 21, nullptr},
    {kPrefix, "iPhone7,1", 22, nullptr},
    {kPrefix, "iPhone8,1", 25, nullptr},
    {kPrefix, "iPhone8,2", 26, nullptr},
    {kExact, "iPod1,1", 4, nullptr},
    {kExact, "iPod2,1", 5, nullptr},
    {kExact, "iPod3,1", 6, nullptr},
    {kExact, "iPod4,1", 9, nullptr},
    {kPrefix, "iPod5,", 14, nullptr},
    {kExact, "iPad1,1", 7, nullptr},
    {kPrefix, "iPad2,", 0, [](long n) { return n > 4 ? 15 : 10; }},
    {kPrefix, "iPad3,", 0, [](long n) { return n > 3 ? 16 : 12; }},
    {kPrefix, "iPad4,", 0, [](long n) { return n >= 7 ? 23 : (n < 4 ? 19 : 20); }},
    {kPrefix, "iPad5,", 0, [](long n) { return n >= 3 ? 24 : 0; }},
    {kPrefix, "iPad6,", 0, [](long n) { return (n == 7 || n == 8) ? 27 : ((n == 3 || n == 4) ? 28 : 0); }},
};

struct FamilyRow
{
    const char* prefix;
    int generation;
};

// Reached when no model row gave a number, so an unlisted "iPhone9,1" still becomes 10001 and gets
// a density.
const FamilyRow kFamilyRows[] = {
    {"iPhone", 10001},
    {"iPad", 10002},
    {"iPod", 10003},
};

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Text answers are read once and live for the process.
struct KeptText
{
    std::once_flag once;
    std::string text;
    bool present = false;

    // A reader that returns false is remembered as well, so Get then returns null for the rest of
    // the process. Text does not change after the first read, which keeps the returned pointer
    // valid.
    template <typename Reader>
    const char* Get(Reader read)
    {
        // Threads arriving during the first read wait here, so none sees text or present half
        // written.
        std::call_once(once, [&] { present = read(text); });
        return present ? text.c_str() : nullptr;
    }
};

KeptText g_Model;
KeptText g_VendorIdentifier;
KeptText g_UniqueIdentifier;
KeptText g_DeviceName;
KeptText g_SystemName;
KeptText g_SystemVersion;
// -1 until the model is classified; 0 (an unknown model) is kept like any other answer.
std::atomic<int> g_Generation{-1};
// A negative value means there is nothing to reuse. A generation without a density stores -1
// again, so it is looked up on each call with the same result.
std::atomic<float> g_ScreenDPI{-1.0f};
}

int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    for (const ModelRow& row : kModelRows)
    {
        int generation = 0;
        if (row.kind == kExact)
        {
            if (strcmp(model, row.identifier) == 0)
                generation = row.generation;
        }
        else if (StartsWith(model, row.identifier))
        {
            // strtol stops at the first character that is not a digit and gives 0 when there is
            // none. "iPhone5,3" gives 3 and so 17, while "iPhone5,2" gives 13.
            generation = row.byNumber ? row.byNumber(strtol(model + strlen(row.identifier), nullptr, 10))
                                      : row.generation;
        }
        if (generation != 0)
            return generation;
    }
    for (const FamilyRow& row : kFamilyRows)
    {
        if (StartsWith(model, row.prefix))
            return row.generation;
    }
    return 0;
}

float ScreenDPIForGeneration(int generation)
{
    // Cases are grouped by density, not by family: 15, which comes from an "iPad2," row, shares
    // 163 with the early phones. Generation 0 falls to the default.
    switch (generation)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 15:
        return 163.0f;
    case 7: case 10:
        return 132.0f;
    case 12: case 16: case 19: case 24: case 27: case 10002:
        return 264.0f;
    case 22: case 26:
        return 401.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
    case 10001: case 10003:
        return 326.0f;
    default:
        return -1.0f;
    }
}

const char* MovraDeviceModel()
{
    return g_Model.Get([](std::string& text) {
        text = UIDevice::currentDevice().machine();
        return true;
    });
}

int MovraDeviceGeneration()
{
    // Threads racing here may both classify the model, but the model text is fixed after its first
    // read, so they store the same number.
    int generation = g_Generation.load();
    if (generation < 0)
    {
        generation = DeviceGenerationForModel(MovraDeviceModel());
        g_Generation.store(generation);
    }
    return generation;
}

float MovraScreenDPI()
{
    float dpi = g_ScreenDPI.load();
    if (dpi < 0.0f)
    {
        dpi = ScreenDPIForGeneration(MovraDeviceGeneration());
        g_ScreenDPI.store(dpi);
    }
    return dpi;
}

// Values 5 to 7 ask for a fixed size, 3 and 4 for a scaled one, and other values keep the screen
// size. With value 3 on generation 7, a 768 by 1024 screen gives 384 by 512.
void TargetResolutionFor(int targetResolution, int generation, float screenWidth, float screenHeight,
                         uint32_t* width, uint32_t* height)
{
    float scale = 1.0f;
    uint32_t fixedWidth = 0;
    uint32_t fixedHeight = 0;
    switch (targetResolution)
    {
    case 3:
        scale = generation == 8 ? 0.6f : (generation == 7 ? 0.5f : 0.75f);
        break;
    case 4:
        scale = generation == 8 ? 0.8f : (generation == 7 ? 0.75f : 1.0f);
        break;
    case 5: fixedWidth = 320; fixedHeight = 480; break;
    case 6: fixedWidth = 640; fixedHeight = 960; break;
    case 7: fixedWidth = 768; fixedHeight = 1024; break;
    default: break;
    }
    // A zero fixedWidth means no fixed size was chosen above, so a new fixed case must set a
    // nonzero width.
    if (fixedWidth == 0)
    {
        // Truncated like the platform's conversion; a bad screen size gives 0, never a wrapped value.
        const float scaledWidth = scale * screenWidth;
        const float scaledHeight = scale * screenHeight;
        // Converting a float outside the range of uint32_t is undefined, hence both bounds. A NaN
        // fails the comparisons and also gives 0, and each side is checked on its own.
        fixedWidth = scaledWidth >= 1.0f && scaledWidth < 4294967040.0f ? (uint32_t)scaledWidth : 0;
        fixedHeight = scaledHeight >= 1.0f && scaledHeight < 4294967040.0f ? (uint32_t)scaledHeight : 0;
    }
    // Either output may be null when the caller wants just one side.
    if (width)
        *width = fixedWidth;
    if (height)
        *height = fixedHeight;
}

void MovraQueryTargetResolution(int targetResolution, float screenWidth, float screenHeight, uint32_t* width,
                                uint32_t* height)
{
    TargetResolutionFor(targetResolution, MovraDeviceGeneration(), screenWidth, screenHeight, width, height);
}

const char* MovraVendorIdentifier()
{
    return g_VendorIdentifier.Get([](std::string& text) {
        text = UIDevice::currentDevice().identifierForVendor();
        // An empty identifier counts as none, so callers get null instead of empty text.
        return !text.empty();
    });
}

const char* MovraDeviceUniqueIdentifier()
{
    return g_UniqueIdentifier.Get([](std::string& text) {
        // This runs inside the once call of g_UniqueIdentifier and enters that of
        // g_VendorIdentifier. The two holders must stay separate, since entering the same flag
        // again from its own reader would deadlock.
        const char* vendor = MovraVendorIdentifier();
        if (!vendor)
            return false;
        text = vendor;
        return true;
    });
}

const char* MovraAdvertisingIdentifier()
{
    return nullptr;
}

bool MovraAdvertisingTrackingEnabled()
{
    return false;
}

const char* MovraDeviceName()
{
    return g_DeviceName.Get([](std::string& text) {
        text = UIDevice::currentDevice().name();
        return true;
    });
}

const char* MovraSystemName()
{
    return g_SystemName.Get([](std::string& text) {
        text = UIDevice::currentDevice().systemName();
        return true;
    });
}

const char* MovraSystemVersion()
{
    return g_SystemVersion.Get([](std::string& text) {
        text = UIDevice::currentDevice().systemVersion();
        return true;
    });
}
