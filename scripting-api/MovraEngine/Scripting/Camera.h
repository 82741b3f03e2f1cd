#pragma once
// The managed camera lives with the other rendering classes.
#include "scripting-api/MovraEngine/Rendering/Camera.h"
