// The shared-library form of the patcher: every entry comes from the whole static library.
#include "QuarnEngine/Quarn/Patcher/PatcherApi.h"

extern "C" int32_t patcher_SharedAbiVersion() { return 1; }
