#pragma once

// The waiter app's screen states under "Kovra.Waiter".
void registerWaiterQmlTypes();
