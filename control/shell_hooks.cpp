/*
 * Holds the global hook table and raises on uninstalled hooks.
 */
#include "control/shell_hooks.h"

#include "platform/core/errors.h"

TShellHooks ShellHooks;

[[noreturn]] void RaiseMissingShellHook(const char* Name) {
    throw Exception(std::string("Shell hook not installed: ") + Name);
}
