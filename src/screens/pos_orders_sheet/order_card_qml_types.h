#pragma once

// Registers the order card's state under "Kovra.OrderCard"; once per process.
void registerOrderCardQmlTypes();
