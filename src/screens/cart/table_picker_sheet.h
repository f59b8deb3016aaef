#pragma once

#include <QCoroTask>

#include <functional>

class PosController;

// The register's Table control: makes the ticket dine-in, lets the cashier pick
// a table (or no table) and writes it into the cart.
void showPosTablePicker(PosController *controller, std::function<void()> closed = {});
QCoro::Task<void> showPosTablePickerAsync(PosController *controller);
