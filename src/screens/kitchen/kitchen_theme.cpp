/*
 * Turns the keys for lanes, channels, order types and actions into the labels, colours and icons
 * of the kitchen screens. The functions keep no changing state: they ask the theme and the
 * translation store on each call, so a caller has to call again after the theme or language
 * changes. Keys are compared exactly, case included, and an unlisted key ends in a neutral default
 * instead of an error. Lane colours build on laneTint(), and fixed colours pass through rgb() or
 * byTheme().
 */
#include "screens/kitchen/kitchen_theme.h"

#include <QHash>

#include "l10n/pos_translation_store.h"
#include "theme/pos_theme.h"
#include "utils/kitchen_board.h"

namespace {

// Reads the value as 0xAARRGGBB and keeps the alpha byte, so literals need the leading FF to be
// opaque: 0xFF43A047 gives red 67, green 160, blue 71 at full alpha.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// The dark colour comes first; swapped arguments would still compile and exchange the two themes.
QColor byTheme(QRgb dark, QRgb light) { return rgb(PosTheme::isDark() ? dark : light); }

// Base tint for card backgrounds and borders. No value means an unlisted lane, which the callers
// answer with neutral colours. For confirmed and preparing these shades differ from the ones in
// kitchenLaneStyle(), so the two tables are not interchangeable.
std::optional<QColor> laneTint(const QString &laneKey)
{
    if (laneKey == u"ready")
        return rgb(0xFF43A047);
    if (laneKey == u"preparing")
        return rgb(0xFF7E57C2);
    if (laneKey == u"confirmed")
        return rgb(0xFF039BE5);
    if (laneKey == u"new")
        return rgb(0xFFFFA000);
    return std::nullopt;
}

// Folds "missing" and "only spaces" into one empty result: " 12 " gives "12", while "   " gives
// none. Callers then have a single case to test.
std::optional<QString> trimmedText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// An unlisted channel key made readable: third_party gives Third party.
QString prettyChannel(const QString &key)
{
    QString text = QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed();
    // A key such as "_" has nothing left after trimming; it is returned as it came, which also
    // keeps text[0] below from reading an empty string.
    if (text.isEmpty())
        return key;
    text[0] = text[0].toUpper();
    return text;
}

} // namespace

// The English fallback is decoded as UTF-8, so it may hold characters outside ASCII; the key is
// read as Latin-1.
QString kitchenText(const char *key, const char *english, const QMap<QString, QString> &params)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

QString kitchenLaneTitleForKey(const QString &laneKey)
{
    // Serves both the new lane and lanes not listed below. The fallback text is the lane key
    // itself, so "ready" without a translation appears as "ready".
    QString key = QStringLiteral("kitchenColNew");
    if (laneKey == u"confirmed")
        key = QStringLiteral("kitchenColQueued");
    else if (laneKey == u"preparing")
        key = QStringLiteral("kitchenColCooking");
    else if (laneKey == u"ready")
        key = QStringLiteral("kitchenColReady");
    return PosTranslationStore::text(key, laneKey);
}

QString kitchenLaneTitle(const KitchenLane &lane) { return kitchenLaneTitleForKey(lane.key); }

KitchenLaneStyle kitchenLaneStyle(const QString &laneKey)
{
    if (laneKey == u"new")
        return {rgb(0xFFFFA000), QStringLiteral("notifications_active")};
    if (laneKey == u"confirmed")
        return {rgb(0xFF0288D1), QStringLiteral("format_list_numbered")};
    if (laneKey == u"preparing")
        return {rgb(0xFF673AB7), QStringLiteral("local_fire_department")};
    if (laneKey == u"ready")
        return {rgb(0xFF43A047), QStringLiteral("restaurant")};
    // An unlisted lane gets the brand colour and a receipt icon.
    return {PosTheme::brand(), QStringLiteral("receipt")};
}

QColor kitchenLaneCardBackground(const QString &laneKey)
{
    const std::optional<QColor> tint = laneTint(laneKey);
    const QColor darkSurface = rgb(0xFF111827);
    if (!tint)
        return PosTheme::isDark() ? darkSurface : QColor(Qt::white);
    // The dark theme derives the card from one surface and the lane's tint, while the light theme
    // uses a fixed pastel for each lane.
    if (PosTheme::isDark())
        return posBlend(darkSurface, *tint, 0.22);
    if (laneKey == u"ready")
        return rgb(0xFFE8F5E9);
    if (laneKey == u"preparing")
        return rgb(0xFFF5F3FF);
    if (laneKey == u"confirmed")
        return rgb(0xFFF0F9FF);
    // Only "new" gets this far, since other keys without a tint have already returned. A lane
    // added to laneTint() needs its own branch above, or it takes this colour.
    return rgb(0xFFFFFBEB);
}

QColor kitchenLaneCardBorder(const QString &laneKey, bool urgent)
{
    // Urgency is tested before the lane, so an urgent card has the same red border in all lanes,
    // unlisted ones included.
    if (urgent)
        return byTheme(0xFFF87171, 0xFFEF5350);
    const std::optional<QColor> tint = laneTint(laneKey);
    if (!tint)
        return byTheme(0xFF334155, 0xFFE2E8F0);
    if (PosTheme::isDark())
        return posWithAlpha(*tint, 0.48);
    if (laneKey == u"ready")
        return rgb(0xFF81C784);
    if (laneKey == u"preparing")
        return rgb(0xFFB39DDB);
    if (laneKey == u"confirmed")
        return rgb(0xFF81D4FA);
    // As with the background, only "new" is left here.
    return rgb(0xFFFFD54F);
}

// Counts whole minutes from the order's reference time; the lane matters because
// kitchenClockStart() is told whether the order is in preparation. Without a valid time the label
// is empty.
QString kitchenElapsedLabel(const KitchenBoardOrder &order, const QString &laneKey, const QDateTime &now)
{
    const std::optional<QDateTime> reference = kitchenClockStart(order, laneKey == u"preparing");
    if (!reference || !reference->isValid())
        return QString();
    // Integer division drops the rest: 150000 ms gives 2 and shows "2m", while 59999 ms gives 0
    // and shows "Just now". A reference time later than now gives zero or a negative number and
    // also shows "Just now".
    const qint64 minutes = reference->msecsTo(now) / 60000;
    if (minutes > 0)
        return kitchenText("kitchenElapsed", "{minutes}m", {{QStringLiteral("minutes"), QString::number(minutes)}});
    return kitchenText("kitchenElapsedNow", "Just now");
}

std::optional<QString> kitchenOrderToken(const KitchenBoardOrder &order) { return trimmedText(order.token); }

std::optional<QString> kitchenOrderTable(const KitchenBoardOrder &order) { return trimmedText(order.tableName); }

QString kitchenActionLabelForKey(const QString &actionLabelKey)
{
    // Built once, on the first call. It holds only the English fallbacks, so a language change
    // does not make it stale.
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("kitchenActionAccept"), QStringLiteral("Accept")},
        {QStringLiteral("kitchenActionSkipToPrep"), QStringLiteral("Start cooking now")},
        {QStringLiteral("kitchenActionStartPrep"), QStringLiteral("Start cooking")},
        {QStringLiteral("kitchenActionMarkReady"), QStringLiteral("Food is ready")},
        {QStringLiteral("kitchenActionDone"), QStringLiteral("Delivered")},
        {QStringLiteral("kitchenActionMoveToReady"), QStringLiteral("Food is ready")},
        {QStringLiteral("kitchenActionMarkDone"), QStringLiteral("Done")},
    };
    // An action key missing from the table falls back to "Next", so the button still has a text if
    // the store has no translation either.
    return PosTranslationStore::text(actionLabelKey, defaults.value(actionLabelKey, QStringLiteral("Next")));
}

QString kitchenLaneActionLabel(const KitchenLane &lane) { return kitchenActionLabelForKey(lane.actionLabelKey); }

QString kitchenLaneAlternateLabel(const KitchenLane &lane)
{
    return PosTranslationStore::text(lane.altActionLabelKey.value_or(QString()), QStringLiteral("Start cooking now"));
}

QString kitchenMoveToReadyLabel() { return kitchenText("kitchenActionMoveToReady", "Food is ready"); }

// Decides whether a separate ready action makes sense. The order's own status is tested first,
// which rules out orders already ready, delivered or cancelled.
bool kitchenShowsMarkAsReady(const KitchenLane &lane, const KitchenBoardOrder &order)
{
    if (order.status == u"ready" || order.status == u"delivered" || order.status == u"cancelled")
        return false;
    // Also hidden where the lane's main action leads to ready already, as it would repeat that
    // button. A confirmed lane whose next status is preparing shows it.
    return lane.key != u"ready" && lane.nextStatus != u"ready";
}

// Several keys share one label, such as web, website and online. The same aliases are repeated in
// the colour and icon functions, so a new alias belongs in all three.
QString kitchenChannelLabel(const QString &channelKey)
{
    if (channelKey == u"pos")
        return kitchenText("kitchenChannelPos", "POS");
    if (channelKey == u"kiosk")
        return kitchenText("kitchenChannelKiosk", "Kiosk");
    if (channelKey == u"online" || channelKey == u"web" || channelKey == u"website")
        return kitchenText("kitchenChannelOnline", "Online");
    if (channelKey == u"delivery")
        return kitchenText("kitchenTypeDelivery", "Delivery");
    if (channelKey == u"captain" || channelKey == u"waiter")
        return kitchenText("kitchenChannelCaptain", "Captain");
    if (channelKey == u"app" || channelKey == u"mobile")
        return kitchenText("kitchenChannelApp", "App");
    if (channelKey == u"zomato")
        return kitchenText("ordersFilterZomato", "Zomato");
    if (channelKey == u"swiggy")
        return kitchenText("ordersFilterSwiggy", "Swiggy");
    // An unlisted channel is shown as its own tidied key and is not translated.
    return prettyChannel(channelKey);
}

// The dark theme uses paler shades than the light one. Delivery and swiggy share their dark colour
// and differ only in the light theme.
QColor kitchenChannelColor(const QString &channelKey)
{
    if (channelKey == u"pos")
        return byTheme(0xFFCBD5E1, 0xFF334155);
    if (channelKey == u"kiosk")
        return byTheme(0xFF5EEAD4, 0xFF00796B);
    if (channelKey == u"online" || channelKey == u"web" || channelKey == u"website")
        return byTheme(0xFFA5B4FC, 0xFF3949AB);
    if (channelKey == u"delivery")
        return byTheme(0xFFFDBA74, 0xFFF57C00);
    if (channelKey == u"captain" || channelKey == u"waiter")
        return byTheme(0xFFFDE68A, 0xFFFF8F00);
    if (channelKey == u"app" || channelKey == u"mobile")
        return byTheme(0xFFC4B5FD, 0xFF5E35B1);
    if (channelKey == u"zomato")
        return byTheme(0xFFFCA5A5, 0xFFE23744);
    if (channelKey == u"swiggy")
        return byTheme(0xFFFDBA74, 0xFFFC8019);
    return byTheme(0xFFCBD5E1, 0xFF455A64);
}

QString kitchenChannelIcon(const QString &channelKey)
{
    if (channelKey == u"pos")
        return QStringLiteral("point_of_sale");
    if (channelKey == u"kiosk")
        return QStringLiteral("tablet");
    if (channelKey == u"online" || channelKey == u"web" || channelKey == u"website")
        return QStringLiteral("language");
    // Unlike in the label and colour tables, the delivery services are grouped with plain delivery
    // here and share one icon.
    if (channelKey == u"delivery" || channelKey == u"zomato" || channelKey == u"swiggy")
        return QStringLiteral("delivery_dining");
    if (channelKey == u"captain" || channelKey == u"waiter")
        return QStringLiteral("badge");
    if (channelKey == u"app" || channelKey == u"mobile")
        return QStringLiteral("phone_iphone");
    return QStringLiteral("storefront");
}

// Pickup counts as takeaway here and in the colour and icon functions below. Other types get the
// general kitchen title, so the label is not left blank.
QString kitchenOrderTypeLabel(const QString &orderType)
{
    if (orderType == u"dine_in")
        return kitchenText("kitchenTypeDineIn", "Dine in");
    if (orderType == u"delivery")
        return kitchenText("kitchenTypeDelivery", "Delivery");
    if (orderType == u"takeaway" || orderType == u"pickup")
        return kitchenText("kitchenTypeTakeaway", "Takeaway");
    return kitchenText("kitchenTitle", "Kitchen");
}

QColor kitchenOrderTypeColor(const QString &orderType)
{
    if (orderType == u"dine_in")
        return byTheme(0xFFC4B5FD, 0xFF512DA8);
    if (orderType == u"delivery")
        return byTheme(0xFFFDBA74, 0xFFF57C00);
    if (orderType == u"takeaway" || orderType == u"pickup")
        return byTheme(0xFF7DD3FC, 0xFF0288D1);
    return byTheme(0xFFCBD5E1, 0xFF37474F);
}

QString kitchenOrderTypeIcon(const QString &orderType)
{
    if (orderType == u"dine_in")
        return QStringLiteral("table_restaurant");
    if (orderType == u"delivery")
        return QStringLiteral("delivery_dining");
    if (orderType == u"takeaway" || orderType == u"pickup")
        return QStringLiteral("shopping_bag");
    return QStringLiteral("receipt");
}

// Borrows the order status colours, cancelled for danger and pending otherwise, so callouts follow
// changes to that palette. The border is the foreground made translucent, a little fainter in the
// dark theme.
KitchenCalloutColors kitchenCalloutColors(bool danger)
{
    const PosStatusColors pair = posStatusColors(danger ? QStringLiteral("cancelled") : QStringLiteral("pending"));
    return {pair.bg, posWithAlpha(pair.fg, PosTheme::isDark() ? 0.38 : 0.45), pair.fg};
}

// The fill matters only for a selected chip; an unselected one gets the theme's plain surface.
QColor kitchenChipPlate(bool selected, const QColor &fill)
{
    if (selected)
        return fill;
    return PosTheme::isDark() ? rgb(0xFF1E293B) : QColor(Qt::white);
}

// The plate is tested before the theme, so a chip on its coloured plate takes the same path in
// both themes; only the others split into dark and light.
QColor kitchenChipOnPlate(const QColor &color, bool onPlate)
{
    if (onPlate)
        return posOnColor(color);
    if (PosTheme::isDark())
        return posAccentSoft(color).foreground;
    return posInkFor(color, false);
}

KitchenReadyOutlineStyle kitchenReadyOutlineStyle()
{
    const PosStatusColors ready = posStatusColors(QStringLiteral("ready"));
    KitchenReadyOutlineStyle style;
    style.foreground = ready.fg;
    style.background = ready.bg;
    // The border alpha is 0.45 in both themes, unlike the callout border, which drops to 0.38 in
    // the dark one.
    style.border = posWithAlpha(ready.fg, 0.45);
    return style;
}
