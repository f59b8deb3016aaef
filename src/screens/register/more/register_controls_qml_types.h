#pragma once

// Registers the header, More-menu and workspace state types in
// "Kovra.RegisterControls" 1.0; safe to call more than once.
void registerRegisterControlsQmlTypes();
