#pragma once

// Registers the new-order banner's and the notifications panel's states
// under "Kovra.Alerts"; once per process.
void registerStaffAlertQmlTypes();
