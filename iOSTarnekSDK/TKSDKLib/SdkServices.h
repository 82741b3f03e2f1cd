#pragma once
// The services the facade reaches: the store purchase flow (PurchaseManager.h) and the
// external platforms' adapters (ITKAuthon.h).
#include "iOSTarnekSDK/TKSDKLib/ITKAuthon.h"
#include "iOSTarnekSDK/TKSDKLib/PurchaseManager.h"

