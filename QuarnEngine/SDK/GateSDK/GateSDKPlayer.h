#pragma once
// The bridge in the running player: its settings from the data folder's "Raw/sdk/settings.json",
// an SDK server given on the command line in place of the settings' base URL, and the Lua
// host's "GateSDK" opener. With a server, the opener also publishes the module "SdkServer"
// ({address = "HOST:PORT"}) that the SDK demo script looks for.
#include <string>

// Answers false (with a log line) when the settings cannot be read; the module is real anyway.
bool GateSDK_SetUpPlayer(const std::string& dataFolder, const std::string& sdkServer);
