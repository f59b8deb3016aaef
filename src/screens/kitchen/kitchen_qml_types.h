#pragma once

// Registers the kitchen screens' state types under "Kovra.Kitchen"; once.
void registerKitchenQmlTypes();
