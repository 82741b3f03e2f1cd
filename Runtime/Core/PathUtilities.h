#pragma once
// Lives in base/ now; kept only until every include names the new path.
#include "base/PathUtilities.h"
