#pragma once
// The platform services the player answers with stand-ins of its own, registered with their
// reasons as the shell installs them.
struct ShellOptions;

void RegisterPlayerStandIns(const ShellOptions& options);
