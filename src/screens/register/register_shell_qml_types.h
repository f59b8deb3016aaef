#pragma once

// Registers the register shell's state types under "Kovra.Register"; once per process.
void registerRegisterShellQmlTypes();
