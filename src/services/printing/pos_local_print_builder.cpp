/*
 * Turns a locally stored sale into one printer job: the customer receipt first, then the token
 * slips, each part only if the policy allows it. The order and venue are flattened once by the
 * adapter, the order's items are expanded into slips by kitchen or by item, and a renderer
 * produces the bytes of each slip. Cuts are added between the parts here, because their kind
 * depends on whether more paper follows in the same job.
 */
#include "services/printing/pos_local_print_builder.h"

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/receipt_template_renderer.h"
#include "utils/pos_errors.h"

namespace {

// An unknown or empty mode becomes "partial", so later code meets only three values.
QString normalizedCutMode(const QString &mode)
{
    if (mode == u"full" || mode == u"partial_then_full" || mode == u"partial")
        return mode;
    return QStringLiteral("partial");
}

// Copies what one order line shows on a token. The index label and the list of lines stay at their
// defaults for the expanding functions to fill.
TokenPrintItem lineOf(const OfflinePrintItem &item)
{
    TokenPrintItem line;
    line.name = item.name;
    line.variantName = item.variantName;
    line.counterName = item.kitchenCounterName;
    line.kitchenName = item.kitchenName;
    line.quantity = item.quantity;
    line.amount = item.lineTotal;
    line.modifiers = item.modifiers;
    return line;
}

} // namespace

QString cutModeForSlip(const QString &cutMode, bool isLast)
{
    const QString mode = normalizedCutMode(cutMode);
    if (mode == u"full")
        return mode;
    // The full cut is saved for the end of the job: three slips are cut partial, partial, full.
    if (mode == u"partial_then_full")
        return isLast ? QStringLiteral("full") : QStringLiteral("partial");
    return QStringLiteral("partial");
}

// Makes one slip per kitchen, in the order the kitchens first appear in the sale. Items for
// kitchens 4, 7, 4 give two slips: "Kitchen 1 of 2" with the first and third lines, and "Kitchen 2
// of 2" with the second.
std::vector<TokenPrintItem> expandTokenPrintItemsPerKitchen(const OfflinePrintOrder &order)
{
    struct Group
    {
        QString key;
        std::optional<QString> kitchenName;
        std::optional<QString> counterName;
        std::vector<TokenPrintItem> lines;
    };
    std::vector<Group> groups;
    for (const OfflinePrintItem &item : order.items) {
        // Items without a kitchen share the group "none", which no number can equal.
        const QString key = item.kitchenId ? QString::number(*item.kitchenId) : QStringLiteral("none");
        auto group = std::find_if(groups.begin(), groups.end(), [&key](const Group &g) { return g.key == key; });
        if (group == groups.end()) {
            groups.push_back(Group{key, item.kitchenName, item.kitchenCounterName, {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            group = groups.end() - 1;
        }
        group->lines.push_back(lineOf(item));
    }
    std::vector<TokenPrintItem> slips;
    const int count = int(groups.size());
    for (int i = 0; i < count; ++i) {
        const Group &group = groups[size_t(i)];
        // The slip's own name, quantity and amount are those of the group's first line; the
        // complete content is in lines. A group is created together with its first line, so
        // front() is valid.
        TokenPrintItem slip = group.lines.front();
        slip.kitchenName = group.kitchenName;
        slip.counterName = group.counterName;
        slip.indexLabel = QStringLiteral("Kitchen %1 of %2").arg(i + 1).arg(count);
        slip.lines = group.lines;
        slips.push_back(std::move(slip));
    }
    return slips;
}

std::vector<TokenPrintItem> expandTokenPrintItemsPerItem(const OfflinePrintOrder &order,
                                                         const PosTokenSettings &settings)
{
    // Both passes below use this one test, so the total in the labels agrees with the number of
    // slips. With perQuantity on, a quantity of 3 gives three slips, while 1500 exceeds the limit
    // and gives one slip showing 1500.
    const auto perUnit = [&settings](const OfflinePrintItem &item) {
        return settings.perQuantity && item.quantity <= maxTokenSlipsPerLine;
    };
    qint64 total = 0;
    // A quantity of zero or less adds nothing when slips are made per unit, just as the loop below
    // then makes none.
    for (const OfflinePrintItem &item : order.items)
        total += perUnit(item) ? std::max<qint64>(item.quantity, 0) : 1;
    std::vector<TokenPrintItem> slips;
    qint64 index = 0;
    auto add = [&](const OfflinePrintItem &item, qint64 quantity, double amount) {
        TokenPrintItem slip = lineOf(item);
        slip.quantity = quantity;
        slip.amount = amount;
        slip.indexLabel = QStringLiteral("Item %1 of %2").arg(++index).arg(total);
        slips.push_back(std::move(slip));
    };
    for (const OfflinePrintItem &item : order.items) {
        // The line total is shared evenly: 9.00 for 2 units gives two slips of 4.50. The test on
        // quantity also prevents a division by zero.
        const double unitAmount = item.quantity >= 1 ? item.lineTotal / double(item.quantity) : item.lineTotal;
        if (!perUnit(item)) {
            add(item, item.quantity, item.lineTotal);
            continue;
        }
        for (qint64 unit = 0; unit < item.quantity; ++unit)
            add(item, 1, unitAmount);
    }
    return slips;
}

std::vector<TokenPrintItem> expandTokenPrintItems(const OfflinePrintOrder &order, const PosTokenSettings &settings)
{
    // Every other grouping mode, including an empty one, groups by kitchen.
    if (settings.groupingMode == u"per_item")
        return expandTokenPrintItemsPerItem(order, settings);
    return expandTokenPrintItemsPerKitchen(order);
}

// Both arguments are taken by value because the coroutine can suspend while rendering, when a
// caller's reference might no longer be valid.
QCoro::Task<QByteArray> buildPosReceiptBytesLocally(PosBootstrap bootstrap, PendingOrder pending)
{
    const PosReceiptSettings settings = bootstrap.receiptSettings;
    const PosTokenSettings token = settings.token;
    const PrintVenueContext venue = OfflinePrintAdapter::venueFromBootstrap(bootstrap);
    const OfflinePrintOrder order = OfflinePrintAdapter::orderFromPending(bootstrap, pending);
    if (order.items.isEmpty())
        throw PosStateError(QStringLiteral("Offline receipt has no line items to print."));
    const PosChannelPrintPolicy policy = PosChannelPrintPolicy::fromBootstrap(&bootstrap);
    const bool printReceipt = policy.customerReceipts;
    const bool printTokens = policy.counterReceipts;
    const QString cutMode = normalizedCutMode(token.cutMode);

    QByteArray job;
    if (printReceipt) {
        const ReceiptTemplateRenderer renderer(order, settings, settings.receiptTemplate, venue);
        const QByteArray receipt = co_await renderer.buildBytes();
        job.append(receipt);
        // The receipt is the last slip only when no tokens follow, so "partial_then_full" cuts it
        // fully just in that case.
        job.append(EscPosBuilder::cutSequence(2, cutModeForSlip(cutMode, !printTokens)));
    }
    if (printTokens) {
        const std::vector<TokenPrintItem> slips = expandTokenPrintItems(order, token);
        for (size_t i = 0; i < slips.size(); ++i) {
            const bool last = i + 1 == slips.size();
            const TokenTemplateRenderer renderer(venue, order, settings, token, token.tokenTemplate, slips[i]);
            const QByteArray slip = co_await renderer.buildBytes();
            job.append(slip);
            // The last slip is cut even when cutAfterEach is off; three slips then come out as one
            // strip with a single cut at the end.
            if (token.cutAfterEach || last) {
                // The two line feeds move the last printed lines on before the cut.
                job.append("\n\n", 2);
                job.append(EscPosBuilder::cutCommand(cutModeForSlip(cutMode, last)));
            }
        }
    }
    if (job.isEmpty())
        throw PosStateError(QStringLiteral("Nothing to print for this channel (receipt/tokens disabled for POS)."));
    co_return job;
}
