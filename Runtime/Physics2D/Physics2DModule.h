#pragma once
// The 2D physics module's entry points (start-up, shut-down, class registrations); the module
// itself is declared with its manager.
#include "Runtime/Physics2D/Physics2DManager.h"
