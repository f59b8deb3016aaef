/*
 * Keeps the choices made for one menu item and builds a cart line from them. sections() lists the
 * variants and modifier groups for the view, the select and toggle methods change the choices, and
 * changed() makes the view read prices and counters again. addToCart() checks for missing choices
 * first and for a negative price second, before it hands the line from buildLine() to the
 * controller. A new currency or language refreshes the sheet too.
 */
#include "screens/cart/modifier_sheet_state.h"

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/cart/pos_haptics.h"
#include "utils/formatting.h"
#include "utils/media_url.h"
#include "widgets/pos_toast_host.h"

namespace {

// A zero adjustment gets no tag and a positive one a plus sign. A negative one goes to
// formatMoney() as it is, with no sign added here.
QString priceTag(const QString &currency, double adjustment)
{
    if (adjustment == 0)
        return QString();
    return adjustment > 0 ? QStringLiteral("+") + formatMoney(currency, adjustment) : formatMoney(currency, adjustment);
}

// A required group needs at least one option even if its own minimum is 0: required with 0 gives
// 1, required with 2 gives 2. An optional group keeps its minimum, so with a minimum of 2 it still
// blocks the line until two are chosen.
qint64 minimumFor(const MenuModifier &group)
{
    return group.isRequired ? qMax<qint64>(group.minSelections, 1) : group.minSelections;
}

} // namespace

ModifierSheetState::ModifierSheetState(MenuItem item, PosController *controller, QObject *parent)
    : QObject(parent)
    , m_item(std::move(item))
    , m_controller(controller)
{
    // The first variant is preselected, so an item with variants has one from the start and
    // selectVariant() merely swaps it.
    if (!m_item.variants.isEmpty())
        m_variant = m_item.variants.first();
    // Each group gets its entry now, empty and in menu order. toggleOption() writes to existing
    // entries and adds none, so a group without one could not keep a choice.
    for (const MenuModifier &group : m_item.modifiers)
        m_selections.append(qMakePair(group.id, QList<ModifierOption>()));
    // Remembered so that onControllerChanged() has the currency the sheet opened with to compare
    // against.
    m_shownCurrency = currency();
    if (controller)
        connect(controller, &PosController::changed, this, &ModifierSheetState::onControllerChanged);
    PosTranslationStore &texts = PosTranslationStore::instance();
    // Names and labels are looked up again on each read, so a language change needs no more than
    // changed() to show.
    connect(&texts, &PosTranslationStore::activeCodeChanged, this, &ModifierSheetState::changed);
    connect(&texts, &PosTranslationStore::catalogsChanged, this, &ModifierSheetState::changed);
}

void ModifierSheetState::onControllerChanged()
{
    // The controller changes often; the cards are rebuilt only when what
    // they show changed, so a tap in progress keeps its card.
    const QString shown = currency();
    if (shown == m_shownCurrency)
        return;
    m_shownCurrency = shown;
    emit changed();
}

QString ModifierSheetState::languageCode() const
{
    const QString code = PosTranslationStore::instance().activeCode();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QString ModifierSheetState::currency() const
{
    // USD stands in when there is no controller or it has no bootstrap data yet. The QPointer
    // becomes null if the controller is destroyed while the sheet is open, so that case ends here
    // as well.
    if (m_controller && m_controller->bootstrap())
        return m_controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}

QString ModifierSheetState::name() const
{
    return m_item.localizedName(languageCode());
}

QString ModifierSheetState::description() const
{
    return m_item.localizedDescription(languageCode()).value_or(QString()).trimmed();
}

QString ModifierSheetState::imageUrl() const
{
    std::optional<QString> server;
    if (m_controller) {
        server = m_controller->serverUrl();
        // The controller's own address comes first; the session's is used when that one is absent
        // or blank.
        if ((!server || server->trimmed().isEmpty()) && m_controller->session())
            server = m_controller->session()->serverUrl;
    }
    const QString url = resolveMediaUrl(m_item.imageUrl, server).value_or(QString());
    // Pictures load over http(s) only.
    return url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://")) ? url : QString();
}

QList<ModifierOption> ModifierSheetState::selectedFor(qint64 groupId) const
{
    // An unknown group id gives an empty list, the same answer as a group with nothing chosen.
    for (const auto &entry : m_selections)
        if (entry.first == groupId)
            return entry.second;
    return {};
}

QVariantList ModifierSheetState::sections() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const QString code = currency();
    QVariantList out;
    // Numbers run on through the sections: variants and two groups get 1, 2 and 3, and without
    // variants the groups start at 1. notesNumber() repeats this count, so the two must change
    // together.
    int number = 1;
    if (!m_item.variants.isEmpty()) {
        QVariantList cards;
        for (const MenuVariant &v : m_item.variants)
            cards << QVariantMap{{QStringLiteral("id"), v.id},
                                 {QStringLiteral("label"), v.name},
                                 {QStringLiteral("price"), formatMoney(code, v.price)},
                                 {QStringLiteral("chosen"), m_variant && m_variant->id == v.id}};
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("variant")},
                           {QStringLiteral("id"), 0},
                           {QStringLiteral("number"), number++},
                           {QStringLiteral("title"), l->modifierChooseVariant()},
                           {QStringLiteral("pill"), l->modifierRequired()},
                           {QStringLiteral("counter"), QString()},
                           {QStringLiteral("counterMuted"), false},
                           {QStringLiteral("single"), true},
                           {QStringLiteral("cards"), cards}};
    }
    for (const MenuModifier &group : m_item.modifiers) {
        const QList<ModifierOption> chosen = selectedFor(group.id);
        QVariantList cards;
        for (const ModifierOption &option : group.options) {
            bool isChosen = false;
            for (const ModifierOption &c : chosen)
                isChosen = isChosen || c.id == option.id;
            cards << QVariantMap{{QStringLiteral("id"), option.id},
                                 {QStringLiteral("label"), option.name},
                                 {QStringLiteral("price"), priceTag(code, option.priceAdjustment)},
                                 {QStringLiteral("chosen"), isChosen},
                                 {QStringLiteral("unavailable"), !option.isAvailable}};
        }
        QString counter;
        // The counter, such as 1/3, is for groups that allow two or more choices. A required group
        // shows it from the start, an optional one once something is chosen. Without a maximum
        // there is nothing to count against, so it stays empty.
        const bool showCounter = group.maxSelections && *group.maxSelections >= 2
                                 && (group.isRequired || !chosen.isEmpty());
        if (showCounter)
            counter = QStringLiteral("%1/%2").arg(chosen.size()).arg(*group.maxSelections);
        out << QVariantMap{{QStringLiteral("kind"), QStringLiteral("group")},
                           {QStringLiteral("id"), group.id},
                           {QStringLiteral("number"), number++},
                           {QStringLiteral("title"), group.name},
                           {QStringLiteral("pill"), group.isRequired ? l->modifierRequired() : l->modifierOptional()},
                           {QStringLiteral("counter"), counter},
                           {QStringLiteral("counterMuted"), group.isRequired && chosen.isEmpty()},
                           {QStringLiteral("single"), group.maxSelections && *group.maxSelections == 1},
                           {QStringLiteral("cards"), cards}};
    }
    return out;
}

int ModifierSheetState::notesNumber() const
{
    // Variants and two groups give 1 + 2 + 1 = 4, and quantityNumber() follows with 5. A group
    // without options still counts, as it does in sections().
    return (m_item.variants.isEmpty() ? 0 : 1) + int(m_item.modifiers.size()) + 1;
}

void ModifierSheetState::setNotes(const QString &text)
{
    const QString kept = text.left(notesMaxLength);
    if (kept == m_notes)
        return;
    m_notes = kept;
    emit changed();
}

QString ModifierSheetState::notesCounter() const
{
    return QStringLiteral("%1/%2").arg(m_notes.size()).arg(notesMaxLength);
}

double ModifierSheetState::unitPrice() const
{
    // Adjustments are added to the base price for the chosen variant and may be negative: 8.00
    // with +1.50 and -0.50 gives 9.00. The quantity is left out; totalText() multiplies by it.
    double price = m_item.baseUnitPrice(m_variant);
    for (const auto &entry : m_selections)
        for (const ModifierOption &option : entry.second)
            price += option.priceAdjustment;
    return price;
}

QString ModifierSheetState::unitPriceText() const
{
    return formatMoney(currency(), unitPrice());
}

QString ModifierSheetState::totalText() const
{
    return formatMoney(currency(), unitPrice() * m_quantity);
}

QString ModifierSheetState::unitTimesQuantityText() const
{
    return m_quantity > 1 ? unitPriceText() + QStringLiteral(" × ") + QString::number(m_quantity) : QString();
}

// Prices the very line that addToCart() would hand over, so the check and the sale go by the same
// figure. A price of exactly zero passes. The text doubles as a flag: addToCart() refuses while it
// is not empty.
QString ModifierSheetState::priceRefusal() const
{
    // The register never sells a line that would pay the guest.
    if (buildLine().unitPrice() >= 0)
        return QString();
    return PosTranslationStore::text(
        QStringLiteral("modifierPriceBelowZero"),
        QStringLiteral("Below zero with these choices: it cannot be sold. Correct the option's price in the menu."));
}

void ModifierSheetState::selectVariant(qint64 variantId)
{
    PosHaptics::selectionTick();
    // An id that matches no variant leaves the choice as it is and emits nothing.
    for (const MenuVariant &v : m_item.variants) {
        if (v.id == variantId) {
            m_variant = v;
            emit changed();
            return;
        }
    }
}

void ModifierSheetState::toggleOption(qint64 groupId, qint64 optionId)
{
    PosHaptics::selectionTick();
    const MenuModifier *group = nullptr;
    for (const MenuModifier &g : m_item.modifiers)
        if (g.id == groupId)
            group = &g;
    if (!group)
        return;
    const ModifierOption *option = nullptr;
    for (const ModifierOption &o : group->options)
        if (o.id == optionId)
            option = &o;
    // Switched off in the back office: shown so the cashier can say so, never sold.
    if (!option || !option->isAvailable)
        return;
    // Works on a copy that is written back at the end, so the early return at the limit leaves the
    // selection untouched.
    QList<ModifierOption> list = selectedFor(groupId);
    int at = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).id == optionId)
            at = i;
    // With a maximum of one, a tap on another option replaces the choice and a tap on the chosen
    // one clears it. In larger groups removal is tested before the limit, so a full group can
    // still be reduced. With a maximum of 2 and A and B chosen, tapping C is refused, but tapping
    // A leaves B, and then C fits.
    if (group->maxSelections && *group->maxSelections == 1) {
        list = at >= 0 ? QList<ModifierOption>() : QList<ModifierOption>{*option};
    } else if (at >= 0) {
        list.removeAt(at);
    } else if (group->maxSelections && list.size() >= *group->maxSelections) {
        showPosErrorSnackBar(AppLocalizations::instance()->modifierChooseUpTo(QString::number(*group->maxSelections),
                                                                              group->name));
        return;
    } else {
        list.append(*option);
    }
    for (auto &entry : m_selections)
        if (entry.first == groupId)
            entry.second = list;
    emit changed();
}

void ModifierSheetState::increment()
{
    PosHaptics::selectionTick();
    ++m_quantity;
    emit changed();
}

void ModifierSheetState::decrement()
{
    PosHaptics::selectionTick();
    // The quantity starts at 1 and cannot drop below it, so buildLine() does not produce a line
    // for zero units.
    if (m_quantity <= 1)
        return;
    --m_quantity;
    emit changed();
}

std::optional<MenuModifier> ModifierSheetState::firstUnsatisfiedGroup() const
{
    // Goes through the groups in menu order, so the message names the topmost one that still lacks
    // choices.
    for (const MenuModifier &group : m_item.modifiers)
        if (selectedFor(group.id).size() < minimumFor(group))
            return group;
    return std::nullopt;
}

CartLine ModifierSheetState::buildLine() const
{
    CartLine line;
    line.item = m_item;
    line.variant = m_variant;
    // Flattens the groups into one list: in group order, and within a group in the order the
    // options were tapped. A group with nothing chosen adds nothing.
    for (const auto &entry : m_selections)
        line.modifiers << entry.second;
    line.quantity = m_quantity;
    // Trimmed here and not in setNotes(), which would otherwise eat the space between two words
    // while typing. A note of blanks alone is left unset.
    const QString notes = m_notes.trimmed();
    if (!notes.isEmpty())
        line.notes = notes;
    return line;
}

bool ModifierSheetState::addToCart()
{
    if (const std::optional<MenuModifier> missing = firstUnsatisfiedGroup()) {
        showPosErrorSnackBar(AppLocalizations::instance()->modifierPleaseChoose(missing->name));
        return false;
    }
    if (!priceRefusal().isEmpty())
        return false;
    PosHaptics::mediumImpact();
    if (m_controller)
        m_controller->addToCart(buildLine());
    emit added();
    return true;
}
