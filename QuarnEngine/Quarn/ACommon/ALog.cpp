#include "QuarnEngine/Quarn/ACommon/ALog.h"

bool ALog::Init(const char*, const char*, bool)
{
    return true;
}

bool ALog::Release()
{
    return true;
}
