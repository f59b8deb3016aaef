/*
 * Matches an order's source text against two fixed marketplace keys.
 */
#include "utils/marketplace_platform.h"

bool isMarketplaceOrderSource(const std::optional<QString> &source)
{
    if (!source)
        return false;
    const QString key = source->trimmed().toLower();
    return key == u"zomato" || key == u"swiggy";
}
