#pragma once

#include <QCoroTask>

#include <functional>

#include "models/menu.h"

class PosController;

// Configures an item with variants or modifier groups (variant, options within
// their limits, note, quantity) and adds one line to the controller's cart.
class ModifierSheet
{
public:
    // closed runs once when the sheet has gone, whether a line was added or not.
    static void show(PosController *controller, const MenuItem &item, std::function<void()> closed = {});
    static QCoro::Task<void> showAsync(PosController *controller, MenuItem item);
};
