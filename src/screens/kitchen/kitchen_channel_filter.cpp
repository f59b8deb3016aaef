/*
 * Turns a KOT filter key into the words, colour and icon of its chip, and pairs the ticket sorts
 * with theirs. The four filter lookups search one constant table by key, and each has its own
 * fallback for a key the table lacks. The table holds translation keys beside English words; a
 * text goes through kitchenText on each call and is not kept here.
 */
#include "screens/kitchen/kitchen_channel_filter.h"

#include "l10n/pos_translation_store.h"
#include "screens/kitchen/kitchen_theme.h"

namespace {

struct FilterWords
{
    const char *key;
    const char *labelKey;
    const char *label;
    QRgb color;
    const char *icon;
    const char *descriptionKey;
    const char *description;
};

// Colours are 0xAARRGGBB. The leading FF is needed because QColor::fromRgba reads the alpha: a
// bare 0x2563EB would be fully transparent.
constexpr FilterWords filterWords[] = {
    {"all", "kitchenChannelAll", "All", 0xFF64748B, "grid_view", "kotFilterDescAll",
     "All incoming orders across channels"},
    {"online", "kitchenChannelOnline", "Online", 0xFF2563EB, "language", "kotFilterDescOnline",
     "Swiggy, Zomato and website orders"},
    {"pos", "kitchenChannelPos", "POS", 0xFF475569, "point_of_sale", "kotFilterDescPos", "Cashier POS counter orders"},
    {"kiosk", "kitchenChannelKiosk", "Kiosk", 0xFF0D9488, "tablet", "kotFilterDescKiosk", "Self-ordering kiosk tickets"},
    {"dine_in", "kitchenTypeDineIn", "Dine In", 0xFF7C3AED, "restaurant", "kotFilterDescDineIn",
     "Table service dine-in tickets"},
    {"pickup", "kitchenTypeTakeaway", "Take away", 0xFF059669, "takeout_dining", "kotFilterDescPickup",
     "Takeaway and pickup tickets"},
    {"delivery", "kitchenTypeDelivery", "Delivery", 0xFFFF6518, "delivery_dining", "kotFilterDescDelivery",
     "Delivery channel tickets"},
};

// The result points into the constant table, so it stays valid; it is nullptr for an unknown key.
// The match is exact and case-sensitive: "Pickup" finds nothing.
const FilterWords *wordsFor(const QString &key)
{
    for (const FilterWords &words : filterWords) {
        if (key == QLatin1String(words.key))
            return &words;
    }
    return nullptr;
}


} // namespace

QString kitchenKotFilterLabel(const QString &key)
{
    const FilterWords *words = wordsFor(key);
    // An unknown key serves as its own label, so the chip is not left blank.
    return words ? kitchenText(words->labelKey, words->label) : key;
}

QColor kitchenKotFilterColor(const QString &key)
{
    const FilterWords *words = wordsFor(key);
    // An unknown key gets the same slate as "all".
    return QColor::fromRgba(words ? words->color : 0xFF64748B);
}

QString kitchenKotFilterIcon(const QString &key)
{
    const FilterWords *words = wordsFor(key);
    return QString::fromLatin1(words ? words->icon : "filter_alt");
}

QString kitchenKotFilterDescription(const QString &key)
{
    const FilterWords *words = wordsFor(key);
    return words ? kitchenText(words->descriptionKey, words->description) : key;
}

QList<KitchenSortOption> kitchenSortOptions()
{
    // Priority has to stay last: kitchenSortOption falls back to the last entry.
    return {
        {KitchenTicketSort::oldest, kitchenText("kitchenSortOldest", "Oldest"), QColor::fromRgba(0xFFF57C00)},
        {KitchenTicketSort::newest, kitchenText("kitchenSortNewest", "Newest"), QColor::fromRgba(0xFF1976D2)},
        {KitchenTicketSort::priority, kitchenText("kitchenSortPriority", "Priority"), QColor::fromRgba(0xFFE53935)},
    };
}

KitchenSortOption kitchenSortOption(KitchenTicketSort sort)
{
    const QList<KitchenSortOption> options = kitchenSortOptions();
    for (const KitchenSortOption &option : options) {
        if (option.sort == sort)
            return option;
    }
    // Reached only for a sort that has no entry above; the list is never empty, so last() is
    // valid.
    return options.last();
}
