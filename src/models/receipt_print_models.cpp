/*
 * Turns the print settings of customer receipts and counter tokens from JSON into structs and
 * back. Reading fills missing values with defaults, tidies labels, paper sizes and channel names,
 * and settles keys that overlap, so the structs hold one consistent answer. The receipt reader
 * also reads the nested "template" and "token" objects, the latter through the token reader, and
 * both readers share the channel normalising. The writers store the settled form, with some values
 * under two keys.
 */
#include "models/receipt_print_models.h"

#include <QJsonArray>

#include "utils/json_utils.h"

namespace {

bool flag(const QJsonObject &json, const char *key, bool fallback)
{
    return json::optionalFlag(json, QLatin1String(key), fallback);
}

QString text(const QJsonObject &json, const char *key, const QString &fallback)
{
    return json::optionalText(json, QLatin1String(key), fallback);
}

std::optional<QJsonObject> objectOrNone(const QJsonObject &json, const char *key)
{
    return json::optionalObject(json, QLatin1String(key));
}

// Trims the label, then puts one space back after a closing ":" or "#", since the label stands
// before a field's value. "Bill No:" gives "Bill No: ", and that result reads back unchanged. An
// unset or blank label gives the fallback as it stands.
QString sanitizeLabel(const std::optional<QString> &value, const QString &fallback)
{
    QString label = value.value_or(QString()).trimmed();
    if (label.isEmpty())
        return fallback;
    if (label.endsWith(u':') || label.endsWith(u'#'))
        label += u' ';
    // The added space counts towards the cut: a 40-character label ending in ":" grows to 41 and
    // loses the space again.
    return label.left(40);
}

// "header_line", else (only when absent or null) "header_text"; blank is none.
std::optional<QString> lineText(const QJsonObject &json, const char *key, const char *fallbackKey)
{
    std::optional<QString> value = json::optionalText(json, QLatin1String(key));
    if (!value)
        value = json::optionalText(json, QLatin1String(fallbackKey));
    // A blank first key ends here too: "header_line" of two spaces with "header_text" of "Welcome"
    // gives none.
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

struct RowVisibility
{
    bool subtotal = true;
    bool tax = true;
    bool total = true;
};

// Settles two ways of describing the totals rows. The per-row keys outrank "totals_display" and
// "show_tax_breakdown", which are then not read at all. The coarser keys switch subtotal and tax
// together and leave the total shown.
RowVisibility rowVisibility(const QJsonObject &json)
{
    RowVisibility rows;
    // contains() tests for the key alone, so one of the three is enough, even with a null value.
    // With just "show_tax" set to false, subtotal and total stay shown and tax is hidden, whatever
    // "totals_display" says.
    if (json.contains(QStringLiteral("show_subtotal")) || json.contains(QStringLiteral("show_tax"))
        || json.contains(QStringLiteral("show_total"))) {
        rows.subtotal = flag(json, "show_subtotal", true);
        rows.tax = flag(json, "show_tax", true);
        rows.total = flag(json, "show_total", true);
        return rows;
    }
    const std::optional<QString> display = json::optionalText(json, QStringLiteral("totals_display"));
    bool breakdown = true;
    // An unset optional equals no text, so a missing "totals_display" and an unknown word both go
    // on to "show_tax_breakdown".
    if (display == u"total_only")
        breakdown = false;
    else if (display != u"detailed")
        breakdown = flag(json, "show_tax_breakdown", true);
    rows.subtotal = rows.tax = breakdown;
    return rows;
}

} // namespace

// An empty list, or one without a known name, stays empty and is not widened to all three;
// enabledForChannel() is then false for every channel. Names must match in case, and duplicates
// are tested after mapping: ["web", "online", "POS", "pos"] gives ["online", "pos"].
QStringList normalizePrintChannels(const QJsonValue &value)
{
    if (!value.isArray())
        return {QStringLiteral("kiosk"), QStringLiteral("pos"), QStringLiteral("online")};
    QStringList out;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isString())
            continue;
        const QString name = entry.toString();
        QString channel;
        if (name == u"kiosk" || name == u"pos")
            channel = name;
        else if (name == u"online" || name == u"default" || name == u"storefront" || name == u"web")
            channel = QStringLiteral("online");
        if (!channel.isEmpty() && !out.contains(channel))
            out.append(channel);
    }
    return out;
}

// Without an object this reads from an empty one, so the fallbacks given here apply. They repeat
// the member initialisers of the struct; change both together, or default-built settings and
// settings read from nothing would differ.
PosTokenSettings PosTokenSettings::fromJson(const std::optional<QJsonObject> &maybeJson)
{
    const QJsonObject json = maybeJson.value_or(QJsonObject());
    PosTokenSettings token;
    token.enabled = flag(json, "enabled", false);
    token.printWithReceipt = flag(json, "print_with_receipt", true);
    token.channels = normalizePrintChannels(json.value(QStringLiteral("channels")));
    token.groupingMode = text(json, "grouping_mode", QStringLiteral("per_kitchen"));
    token.perQuantity = flag(json, "per_quantity", false);
    token.cutAfterEach = flag(json, "cut_after_each", true);
    token.cutMode = text(json, "cut_mode", QStringLiteral("partial"));
    token.showDatetime = flag(json, "show_datetime", true);
    token.showItemModifiers = flag(json, "show_item_modifiers", true);
    token.showItemIndex = flag(json, "show_item_index", true);
    token.showCounterName = flag(json, "show_counter_name", true);
    // The two sizes have no fallback: unset stays unset, and toJson() then leaves the key out.
    token.fontSize = json::optionalText(json, QStringLiteral("font_size"));
    token.logoSize = json::optionalText(json, QStringLiteral("logo_size"));
    token.headerLine = text(json, "header_line", QString());
    token.footerLine = text(json, "footer_line", QString());
    token.tokenTemplate = TokenTemplate::fromJson(objectOrNone(json, "template"));
    return token;
}

// The channel list is written even when empty, because a missing list would read back as all three
// channels.
QJsonObject PosTokenSettings::toJson() const
{
    QJsonObject json{
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("print_with_receipt"), printWithReceipt},
        {QStringLiteral("channels"), QJsonArray::fromStringList(channels)},
        {QStringLiteral("grouping_mode"), groupingMode},
        {QStringLiteral("per_quantity"), perQuantity},
        {QStringLiteral("cut_after_each"), cutAfterEach},
        {QStringLiteral("cut_mode"), cutMode},
        {QStringLiteral("show_datetime"), showDatetime},
        {QStringLiteral("show_item_modifiers"), showItemModifiers},
        {QStringLiteral("show_item_index"), showItemIndex},
        {QStringLiteral("show_counter_name"), showCounterName},
    };
    if (fontSize)
        json.insert(QStringLiteral("font_size"), *fontSize);
    if (logoSize)
        json.insert(QStringLiteral("logo_size"), *logoSize);
    json.insert(QStringLiteral("header_line"), headerLine);
    json.insert(QStringLiteral("footer_line"), footerLine);
    json.insert(QStringLiteral("template"), tokenTemplate.toJson());
    return json;
}

// Case and spaces are ignored: " 58 MM " becomes "58mm" and then "56mm". The four results map to
// themselves, so an already normalised size passes through unchanged.
QString PosReceiptSettings::normalizePaper(const QString &paper)
{
    const QString key = paper.trimmed().toLower().remove(u' ');
    if (key == u"56" || key == u"58" || key == u"56mm" || key == u"58mm")
        return QStringLiteral("56mm");
    if (key == u"72" || key == u"72mm")
        return QStringLiteral("72mm");
    if (key == u"112" || key == u"112mm" || key == u"full")
        return QStringLiteral("112mm");
    return QStringLiteral("80mm");
}

PosReceiptSettings PosReceiptSettings::fromJson(const std::optional<QJsonObject> &maybeJson)
{
    if (!maybeJson)
        return PosReceiptSettings();
    const QJsonObject &json = *maybeJson;
    PosReceiptSettings settings;
    // "paper" is asked only when "receipt_width" gives no text. A width with text but no known
    // size ends as "80mm", even if "paper" holds a known one.
    std::optional<QString> paper = json::textForm(json.value(QStringLiteral("receipt_width")));
    if (!paper)
        paper = json::textForm(json.value(QStringLiteral("paper")));
    settings.paper = normalizePaper(paper.value_or(QString()));
    settings.fontSize = text(json, "font_size", QStringLiteral("medium"));
    settings.logoUrl = json::optionalText(json, QStringLiteral("logo_url"));
    settings.showLogo = flag(json, "show_logo", true);
    settings.showRestaurantName = flag(json, "show_restaurant_name", true);
    settings.showTaxId = flag(json, "show_tax_id", true);
    settings.showBranchInfo = flag(json, "show_branch_info", true);
    settings.showBranchAddress = flag(json, "show_branch_address", true);
    const RowVisibility rows = rowVisibility(json);
    settings.showSubtotal = rows.subtotal;
    settings.showTax = rows.tax;
    settings.showTotal = rows.total;
    // Derived from the settled rows, not copied from the JSON, so the summary cannot contradict
    // the row flags: "total_only" sent together with "show_tax" set to true ends as "detailed".
    // The total row plays no part.
    settings.showTaxBreakdown = rows.subtotal || rows.tax;
    settings.totalsDisplay = settings.showTaxBreakdown ? QStringLiteral("detailed") : QStringLiteral("total_only");
    settings.orderNumberLabel = sanitizeLabel(json::optionalText(json, QStringLiteral("order_number_label")),
                                              QStringLiteral("Bill No: "));
    settings.dateLabel = sanitizeLabel(json::optionalText(json, QStringLiteral("date_label")), QStringLiteral("Date: "));
    settings.showOrderNotes = flag(json, "show_order_notes", true);
    settings.showDatetime = flag(json, "show_datetime", true);
    settings.showTable = flag(json, "show_table", true);
    settings.showOrderType = flag(json, "show_order_type", true);
    settings.showCustomerName = flag(json, "show_customer_name", true);
    settings.logoSize = text(json, "logo_size", QStringLiteral("medium"));
    settings.showCurrencySymbol = flag(json, "show_currency_symbol", true);
    settings.showPoweredBy = flag(json, "show_powered_by", true);
    settings.headerText = lineText(json, "header_line", "header_text");
    settings.footerText = lineText(json, "footer_line", "footer_text");
    const QString duplicate = text(json, "duplicate_copy_label", QString()).trimmed();
    settings.duplicateCopyLabel = duplicate.isEmpty() ? QStringLiteral("Duplicate Copy") : duplicate;
    settings.enabled = flag(json, "enabled", true);
    settings.channels = normalizePrintChannels(json.value(QStringLiteral("channels")));
    settings.receiptTemplate = ReceiptTemplate::fromJson(objectOrNone(json, "template"));
    // Nothing is inherited from the receipt: the token has its own enabled flag and channels.
    // Without a "token" object tokens are off, while the receipt is on by default.
    settings.token = PosTokenSettings::fromJson(objectOrNone(json, "token"));
    return settings;
}

// Width, header and footer go out under both keys that fromJson() accepts. Writing the three row
// flags makes a later reading take the per-row way in rowVisibility(), which restores a mix such
// as tax hidden but subtotal shown; "totals_display" alone could not express it.
QJsonObject PosReceiptSettings::toJson() const
{
    QJsonObject json{
        {QStringLiteral("receipt_width"), paper},
        {QStringLiteral("paper"), paper},
        {QStringLiteral("font_size"), fontSize},
        {QStringLiteral("show_logo"), showLogo},
        {QStringLiteral("show_restaurant_name"), showRestaurantName},
        {QStringLiteral("show_tax_id"), showTaxId},
        {QStringLiteral("show_branch_info"), showBranchInfo},
        {QStringLiteral("show_branch_address"), showBranchAddress},
        {QStringLiteral("totals_display"), totalsDisplay},
        {QStringLiteral("show_tax_breakdown"), showTaxBreakdown},
        {QStringLiteral("show_subtotal"), showSubtotal},
        {QStringLiteral("show_tax"), showTax},
        {QStringLiteral("show_total"), showTotal},
        {QStringLiteral("order_number_label"), orderNumberLabel},
        {QStringLiteral("date_label"), dateLabel},
        {QStringLiteral("show_order_notes"), showOrderNotes},
        {QStringLiteral("show_datetime"), showDatetime},
        {QStringLiteral("show_table"), showTable},
        {QStringLiteral("show_order_type"), showOrderType},
        {QStringLiteral("show_customer_name"), showCustomerName},
        {QStringLiteral("logo_size"), logoSize},
        {QStringLiteral("show_currency_symbol"), showCurrencySymbol},
        {QStringLiteral("show_powered_by"), showPoweredBy},
        {QStringLiteral("duplicate_copy_label"), duplicateCopyLabel},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("channels"), QJsonArray::fromStringList(channels)},
        {QStringLiteral("template"), receiptTemplate.toJson()},
        {QStringLiteral("token"), token.toJson()},
    };
    if (logoUrl)
        json.insert(QStringLiteral("logo_url"), *logoUrl);
    if (headerText) {
        json.insert(QStringLiteral("header_line"), *headerText);
        json.insert(QStringLiteral("header_text"), *headerText);
    }
    if (footerText) {
        json.insert(QStringLiteral("footer_line"), *footerText);
        json.insert(QStringLiteral("footer_text"), *footerText);
    }
    return json;
}

// Trims again because footerText is a plain member that can be set without passing through
// lineText(). The default text is not stored, so toJson() still leaves an unset footer out.
QString PosReceiptSettings::footerLine() const
{
    const QString footer = footerText.value_or(QString()).trimmed();
    return footer.isEmpty() ? QStringLiteral("Thank you for your order!") : footer;
}

// The labels from the settings win over the block's own for the order number, and for the creation
// time in "datetime" format only. Other fields, and blocks without a bind, keep their own label,
// or get empty text if they have none.
QString PosReceiptSettings::resolveFieldLabel(const std::optional<QString> &bind, const std::optional<QString> &format,
                                              const std::optional<QString> &label) const
{
    if (bind == u"order.order_number")
        return orderNumberLabel;
    if (bind == u"order.created_at" && format == u"datetime")
        return dateLabel;
    return label.value_or(QString());
}
