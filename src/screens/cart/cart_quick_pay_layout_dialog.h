#pragma once

#include <functional>

class CartQuickPaySettings;

// The More menu's "quick_pay_layout": order and hide the cart's quick-pay methods.
void showCartQuickPayLayoutDialog(CartQuickPaySettings *settings, std::function<void()> closed = {});
