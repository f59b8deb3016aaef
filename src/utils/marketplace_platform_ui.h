#pragma once

#include "models/bootstrap.h"

#include <QString>

#include <optional>

// The delivery marketplaces orders arrive from: labels, letters, brand
// colours and empty-list texts. "zomato" and "swiggy" are built in.

// "zomato" or "swiggy" after trimming and lower-casing; none and blank give false.
bool isMarketplaceOrderSource(const std::optional<QString> &source);
// Built-in sources by their label, any other with its first letter upper-cased,
// none or blank as "Delivery partners".
QString marketplaceSourceDisplayLabel(const std::optional<QString> &source);
// Built-in providers by their translatable label, else the platform's label,
// else its provider.
QString marketplacePlatformDisplayLabel(const MarketplacePlatformInfo &platform);
// First visible character upper-cased; "?" for a blank label.
QString marketplacePlatformLetter(const QString &label);
// ARGB; a platform without a brand colour takes the slate of the given theme.
quint32 marketplaceBrandColor(const QString &key, bool dark);
QString marketplaceEmptySubtitle(const MarketplacePlatformInfo &platform, const QString &key);
