#pragma once

#include <QString>

#include <optional>

// "zomato" or "swiggy" after trimming and lower-casing; none and blank give false.
bool isMarketplaceOrderSource(const std::optional<QString> &source);
