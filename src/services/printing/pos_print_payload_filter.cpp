/*
 * Removes from a print payload the slips that the register's policy does not allow. The command
 * list is split at its cuts, each slip is classed as kitchen ticket, token or receipt, and the
 * permitted ones are put back into a payload of the same shape. Classing uses the payload's type
 * label when there is a single slip and the printed words when there are several. forReceipt and
 * forKot differ only in what they permit and in the kind they assume when nothing is recognised;
 * an empty result means there is nothing to print.
 */
#include "services/printing/pos_print_payload_filter.h"

#include <QRegularExpression>

#include "services/printing/print_object_executor.h"
#include "utils/json_utils.h"

namespace {

bool isCut(const QJsonObject &command)
{
    // The type is lowercased first, so "fullCutPaper" and "fullcutpaper" both count as cuts.
    const QString type = command.value(QStringLiteral("type")).toString().toLower();
    return type == u"cut" || type == u"fullcutpaper" || type == u"halfcutpaper" || type == u"partialcutpaper";
}

// Gathers the printed words of the commands as one lowercase text for inferKind to search. The
// space after each part keeps neighbouring fields from running together into one word.
QString commandText(const QJsonArray &commands)
{
    QString out;
    for (const QJsonValue &entry : commands) {
        if (!entry.isObject())
            continue;
        const QJsonObject command = entry.toObject();
        for (const char *key : {"text", "left", "right", "label", "value"}) {
            const QString text = json::textFormOr(command.value(QLatin1String(key))).trimmed();
            if (!text.isEmpty())
                out += text.toLower() + u' ';
        }
    }
    return out;
}

QList<QJsonArray> splitByCut(const QJsonArray &commands)
{
    QList<QJsonArray> slips;
    QJsonArray current;
    for (const QJsonValue &entry : commands) {
        if (!entry.isObject())
            continue;
        // A cut stays with the slip it ends, so a slip that is kept brings its own cut along.
        // Text, cut, text gives two slips, the second without a cut. Entries that are not objects
        // are dropped.
        current.append(entry);
        if (isCut(entry.toObject())) {
            slips.append(current);
            current = QJsonArray();
        }
    }
    if (!current.isEmpty())
        slips.append(current);
    return slips;
}

// Puts the commands back where the payload held them and leaves its other fields as they were.
// When print_object is itself an object, the array goes into its inner print_object or commands,
// whichever is already an array, with print_object tried first.
QJsonObject withCommands(const QJsonObject &payload, const QJsonArray &commands)
{
    QJsonObject out = payload;
    const QJsonValue printObject = payload.value(QStringLiteral("print_object"));
    if (!printObject.isObject()) {
        out.insert(QStringLiteral("print_object"), commands);
        return out;
    }
    QJsonObject inner = printObject.toObject();
    if (inner.value(QStringLiteral("print_object")).isArray())
        inner.insert(QStringLiteral("print_object"), commands);
    else if (inner.value(QStringLiteral("commands")).isArray())
        inner.insert(QStringLiteral("commands"), commands);
    else
        inner.insert(QStringLiteral("print_object"), commands);
    out.insert(QStringLiteral("print_object"), inner);
    return out;
}

} // namespace

QString posPrintDocumentKindName(PosPrintDocumentKind kind)
{
    switch (kind) {
    case PosPrintDocumentKind::kot:
        return QStringLiteral("PosPrintDocumentKind.kot");
    case PosPrintDocumentKind::token:
        return QStringLiteral("PosPrintDocumentKind.token");
    case PosPrintDocumentKind::receipt:
        return QStringLiteral("PosPrintDocumentKind.receipt");
    // Listed without a default branch, so the compiler can warn when a new kind is not handled
    // here.
    case PosPrintDocumentKind::unknown:
        break;
    }
    return QStringLiteral("PosPrintDocumentKind.unknown");
}

PosPrintDocumentKind PosPrintPayloadFilter::kindFromLabel(const QString &input)
{
    const QString label = input.toLower();
    // The order of the tests matters because labels overlap: "counter_receipt" also contains
    // "receipt" but must be a token, and "kitchen_receipt" must be a kitchen ticket.
    if (label.contains(u"token") || label.contains(u"counter"))
        return PosPrintDocumentKind::token;
    if (label.contains(u"kot") || label.contains(u"kitchen"))
        return PosPrintDocumentKind::kot;
    if (label.contains(u"receipt") || label.contains(u"bill"))
        return PosPrintDocumentKind::receipt;
    return PosPrintDocumentKind::unknown;
}

PosPrintDocumentKind PosPrintPayloadFilter::inferKind(const QJsonObject &payload, const QJsonArray &commands,
                                                      bool usePayloadType)
{
    if (usePayloadType) {
        QString label;
        // Only the first key present is used, even if its text says nothing useful: a
        // document_type of "invoice" hides a later type of "kot", and the printed words then
        // decide.
        for (const char *key : {"document_type", "print_type", "template_type", "type"}) {
            const QJsonValue value = payload.value(QLatin1String(key));
            if (!json::isAbsent(value)) {
                label = json::textFormOr(value);
                break;
            }
        }
        const PosPrintDocumentKind labelled = kindFromLabel(label);
        if (labelled != PosPrintDocumentKind::unknown)
            return labelled;
    }
    // Word boundaries keep "kot" from matching inside a longer word such as "kotak".
    static const QRegularExpression kotWord(QStringLiteral("\\bkot\\b"));
    const QString text = commandText(commands);
    auto containsAny = [&text](std::initializer_list<const char16_t *> parts) {
        for (const char16_t *part : parts) {
            if (text.contains(QStringView(part)))
                return true;
        }
        return false;
    };
    // The tests run from the most telling words to the weakest. "amount" can stand on a receipt as
    // well as on a token, so it is tried only after the receipt words: a slip with both "subtotal"
    // and "amount" is a receipt.
    if (containsAny({u"kitchen order", u"kitchen ticket", u"kitchen kot"}) || kotWord.match(text).hasMatch())
        return PosPrintDocumentKind::kot;
    if (containsAny({u"subtotal", u"grand total", u"tax invoice", u"cgst", u"sgst", u"igst", u"gstin"}))
        return PosPrintDocumentKind::receipt;
    if (containsAny({u"token #", u"token no", u"amount"}))
        return PosPrintDocumentKind::token;
    return PosPrintDocumentKind::unknown;
}

std::optional<QJsonObject> PosPrintPayloadFilter::filter(const QJsonObject &payload, PosPrintDocumentKind defaultKind,
                                                         Allowed allowed)
{
    auto isAllowed = [&allowed](PosPrintDocumentKind kind) {
        switch (kind) {
        case PosPrintDocumentKind::kot:
            return allowed.kot;
        case PosPrintDocumentKind::token:
            return allowed.token;
        case PosPrintDocumentKind::receipt:
            return allowed.receipt;
        case PosPrintDocumentKind::unknown:
            break;
        }
        return false;
    };
    // An empty command list ends here, before any slip is classed.
    const QJsonArray commands = PrintObjectExecutor::commandsFromPayload(payload);
    if (commands.isEmpty())
        return std::nullopt;
    const PosPrintDocumentKind wholeKind = inferKind(payload, commands);
    const QList<QJsonArray> slips = splitByCut(commands);
    // With one slip there is nothing to separate, so the payload is either returned unchanged or
    // refused as a whole. Its label counts here, and defaultKind steps in when neither label nor
    // words are recognised.
    if (slips.size() <= 1) {
        const PosPrintDocumentKind kind = wholeKind == PosPrintDocumentKind::unknown ? defaultKind : wholeKind;
        if (!isAllowed(kind))
            return std::nullopt;
        return QJsonObject(payload);
    }
    QList<PosPrintDocumentKind> kinds;
    // The payload's label is ignored here because it describes the whole job and would give every
    // slip the same kind.
    for (const QJsonArray &slip : slips)
        kinds.append(inferKind(payload, slip, false));
    const bool hasKot = kinds.contains(PosPrintDocumentKind::kot);
    QJsonArray kept;
    for (qsizetype i = 0; i < slips.size(); ++i) {
        PosPrintDocumentKind kind = kinds[i];
        // Beside a recognised kitchen ticket, an unrecognised slip is taken for a token; without
        // one it gets defaultKind. So for a kitchen ticket followed by an unknown slip, forReceipt
        // drops the first and keeps the second only if counter receipts are on.
        if (kind == PosPrintDocumentKind::unknown)
            kind = hasKot ? PosPrintDocumentKind::token : defaultKind;
        if (!isAllowed(kind))
            continue;
        for (const QJsonValue &command : slips[i])
            kept.append(command);
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Only the job's final slip can lack a cut, so this applies when that slip was kept. The added
    // cut separates it from the next job.
    if (!isCut(kept.last().toObject()))
        kept.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("cut")}, {QStringLiteral("mode"), QStringLiteral("full")}});
    return withCommands(payload, kept);
}

// Kitchen tickets are never permitted here. Content that is not recognised counts as a customer
// receipt if those are on, otherwise as a token, so the assumed kind is always one that the policy
// permits.
std::optional<QJsonObject> PosPrintPayloadFilter::forReceipt(const QJsonObject &payload,
                                                             const PosChannelPrintPolicy &policy)
{
    if (policy.printsNothing())
        return std::nullopt;
    const PosPrintDocumentKind defaultKind =
        policy.customerReceipts ? PosPrintDocumentKind::receipt : PosPrintDocumentKind::token;
    return filter(payload, defaultKind, Allowed{false, policy.customerReceipts, policy.counterReceipts});
}

std::optional<QJsonObject> PosPrintPayloadFilter::forKot(const QJsonObject &payload, const PosChannelPrintPolicy &policy)
{
    // There is no early exit for a policy that prints nothing, because kitchen tickets pass
    // whatever it says; the policy decides only about receipts and tokens sent in the same job.
    return filter(payload, PosPrintDocumentKind::kot, Allowed{true, policy.customerReceipts, policy.counterReceipts});
}
