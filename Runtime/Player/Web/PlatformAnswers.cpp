#include "Runtime/Player/Web/PlatformAnswers.h"

int GetRuntimePlatform()
{
    return 8;
}

bool IsWebPlayerPlatform(int platform)
{
    return platform == 3 || platform == 5;
}

namespace SystemInfoImpl
{
bool get_supportsAccelerometer()
{
    return true;
}

bool get_supportsLocationService()
{
    return true;
}

int get_deviceType()
{
    return 1;
}
} // namespace SystemInfoImpl
