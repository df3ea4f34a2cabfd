#pragma once
// Gives the controllers the shell's windows: fills ShellHooks whole. Call once at start-up,
// before any controller runs.
void InstallShellHooks();
