/*
 * Backs the admin page that lists modifier groups and the form that creates or edits one. The page
 * state reads groups from the shared controller and turns them into display maps, while edits and
 * removals run as coroutines through the replaceable `Neighbours` functions. The form keeps typed
 * text as drafts; `save()` checks them into an `AdminModifierEditResult`, which `submitAsync()`
 * hands to the submit step the page supplied. The page and the controller can both vanish while a
 * dialog or request is pending, so the page's coroutines hold them through QPointer, which turns
 * null instead of dangling.
 */
#include "screens/admin/admin_modifiers_state.h"

#include <QQmlEngine>
#include <QUrl>

#include <cmath>

#include "l10n/pos_translation_store.h"
#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/payment/sheet_await.h"
#include "screens/register/catalog/outside_schedule.h"
#include "utils/formatting.h"
#include "widgets/pos_toast_host.h"

namespace {

// The English text is read as UTF-8 because some of it holds a curly apostrophe, as in "can’t",
// which Latin-1 would garble.
QString t(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

} // namespace

// ---------------------------------------------------------------- form

AdminModifierEditForm::AdminModifierEditForm(std::optional<AdminMenuModifier> group,
                                             std::function<void(QString)> errorToast, Submit submit, QObject *parent)
    : QObject(parent), m_create(!group.has_value()), m_toast(std::move(errorToast)), m_submit(std::move(submit))
{
    // Calling an empty std::function throws, so the fallback is in place before `save()` can
    // report anything through it.
    if (!m_toast)
        m_toast = [](QString message) { showPosErrorSnackBar(message); };
    if (group) {
        m_name = group->name;
        m_required = group->isRequired;
        m_min = QString::number(group->minSelections);
        // No maximum becomes an empty field, and `save()` reads an empty field back as no maximum,
        // so opening and saving a group does not invent a limit.
        m_max = group->maxSelections ? QString::number(*group->maxSelections) : QString();
        // The option's id travels with its draft, so a renamed option still goes out under the id
        // it came with; rows added in the form have none.
        for (const AdminMenuModifierOption &option : group->options)
            m_options.append(Draft{option.id, option.name, admin_menu::adjustmentText(option.priceAdjustment),
                                   option.isAvailable, QString()});
    }
    // A form starts with at least one row, and `removeOption()` refuses to drop the last one, so
    // the list is not empty when `save()` walks it.
    if (m_options.isEmpty())
        m_options.append(Draft{});
    // Taken last, after the blank row is added, so a new form that nobody has touched equals its
    // snapshot and `unsaved()` stays false.
    m_initial = entries();
}

// The snapshot that `unsaved()` compares. It holds raw text, so a price changed from "1.5" to
// "1.50" counts as an edit. Ids are included, so removing a stored option and typing the same name
// into a new row counts too. Price notes are left out because they are feedback, not input.
QVariantList AdminModifierEditForm::entries() const
{
    QVariantList out{m_name, m_required, m_min, m_max};
    for (const Draft &option : m_options)
        out << QVariantList{option.id ? QVariant(*option.id) : QVariant(), option.name, option.price, option.available};
    return out;
}

void AdminModifierEditForm::askToLeave()
{
    adminAskToLeave(this, unsaved(), [this] { emit leave(); });
}

// This setter and the three after it signal only on a real change, so a QML field writing back the
// value it has just read does not set off another round of updates.
void AdminModifierEditForm::setName(const QString &text)
{
    if (text != m_name) {
        m_name = text;
        emit changed();
    }
}

void AdminModifierEditForm::setRequired(bool on)
{
    if (on != m_required) {
        m_required = on;
        emit changed();
    }
}

void AdminModifierEditForm::setMinText(const QString &text)
{
    if (text != m_min) {
        m_min = text;
        emit changed();
    }
}

void AdminModifierEditForm::setMaxText(const QString &text)
{
    if (text != m_max) {
        m_max = text;
        emit changed();
    }
}

// Rows carry a zero-based index for the calls that change them and a heading counted from one:
// index 0 reads "Option 1". `removable` follows the same limit as the guard in `removeOption()`.
QVariantList AdminModifierEditForm::optionList() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_options.size(); ++i)
        out.append(QVariantMap{{QStringLiteral("index"), i},
                               {QStringLiteral("heading"), t("adminOptionN", "Option {n}",
                                                             {{QStringLiteral("n"), QString::number(i + 1)}})},
                               {QStringLiteral("name"), m_options[i].name},
                               {QStringLiteral("price"), m_options[i].price},
                               {QStringLiteral("priceNote"), m_options[i].priceNote},
                               {QStringLiteral("available"), m_options[i].available},
                               {QStringLiteral("removable"), m_options.size() > 1}});
    return out;
}

void AdminModifierEditForm::addOption()
{
    m_options.append(Draft{});
    emit optionsChanged();
}

// Later rows move up, so an index is good only for the list as last read: after removing index 1
// of three rows, the former index 2 is the new 1.
void AdminModifierEditForm::removeOption(int index)
{
    if (m_options.size() < 2 || index < 0 || index >= m_options.size())
        return;
    m_options.removeAt(index);
    emit optionsChanged();
}

// Stores the name without a signal, as `setOptionPrice()` does with the price, so `optionList()`
// is not read again on every keystroke. The current text is still seen by `save()` and
// `askToLeave()`, which read the drafts directly.
void AdminModifierEditForm::setOptionName(int index, const QString &text)
{
    if (index >= 0 && index < m_options.size())
        m_options[index].name = text;
}

void AdminModifierEditForm::setOptionPrice(int index, const QString &text)
{
    if (index >= 0 && index < m_options.size())
        m_options[index].price = text;
}

void AdminModifierEditForm::setOptionAvailable(int index, bool on)
{
    if (index >= 0 && index < m_options.size()) {
        m_options[index].available = on;
        emit optionsChanged();
    }
}

// Checks the form from top to bottom and stops at the first problem, so one attempt gives one
// message. Nothing is sent from here. `m_result` is written only after every check has passed, so
// a refused attempt leaves an earlier result as it was.
bool AdminModifierEditForm::save()
{
    AdminModifierEditResult result;
    result.name = m_name.trimmed();
    if (result.name.isEmpty()) {
        m_toast(t("adminEnterName", "Enter a name"));
        return false;
    }
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const Draft draft = m_options[i];
        const QString name = draft.name.trimmed();
        if (name.isEmpty()) {
            m_toast(t("adminOptionNeedsName", "Option {n} needs a name", {{QStringLiteral("n"), QString::number(i + 1)}}));
            return false;
        }
        // Read as 0, an unreadable "1,25" would reprice the option in silence.
        const QString refusal = admin_menu::priceRefusal(draft.price.trimmed(), true);
        // Entered when there is a note to show or an old one to remove. After a corrected price
        // the empty refusal overwrites the old note and the loop carries on. On a refusal the note
        // is stored and announced before `priceRefused`, so a handler that moves to the field
        // finds its reason already there.
        if (!refusal.isEmpty() || !draft.priceNote.isEmpty()) {
            m_options[i].priceNote = refusal;
            emit optionsChanged();
            if (!refusal.isEmpty()) {
                emit priceRefused(int(i));
                return false;
            }
        }
        // The dereference has no check of its own: it depends on `priceRefusal()` having turned
        // the text away earlier in this pass if it could not be read.
        result.options.append({draft.id, name, *admin_menu::parseAdjustment(draft.price), draft.available});
    }
    result.isRequired = m_required;
    result.minSelections = admin_menu::parseWhole(m_min).value_or(0);
    result.maxSelections = m_max.trimmed().isEmpty() ? std::nullopt : admin_menu::parseWhole(m_max);
    // Rules no guest could meet would block every sale of the items that carry them.
    if (result.minSelections < 0 || result.maxSelections.value_or(0) < 0) {
        m_toast(t("adminModifierNegative", "Min and Max can’t be below 0"));
        return false;
    }
    // Equal bounds pass: Min 2 with Max 2 asks for exactly two choices, while Min 3 with Max 2 is
    // refused. Without a maximum there is nothing to compare.
    if (result.maxSelections && result.minSelections > *result.maxSelections) {
        m_toast(t("adminModifierMinOverMax", "Min can’t be more than Max"));
        return false;
    }
    // Counts every row, available or not: Min 3 with two rows is refused, and Min 2 with two rows
    // passes even if one of them is switched off.
    if (result.minSelections > result.options.size()) {
        m_toast(t("adminModifierMinOverOptions", "Min can’t be more than the number of options"));
        return false;
    }
    m_result = result;
    return true;
}

// The order of the tests matters: a save in progress or a closed panel ends the call before
// `save()` runs, so a second tap raises no messages and does not replace the result being sent.
QCoro::Task<bool> AdminModifierEditForm::submitAsync()
{
    if (m_save.saving || !m_open || !save())
        co_return false;
    std::function<QCoro::Task<QString>()> send;
    // The lambda owns copies of the submit step and the answer, so it does not depend on the
    // form's members when it runs. Without a submit step `send` stays empty and is passed on that
    // way.
    if (m_submit)
        send = [submit = m_submit, answer = *m_result]() { return submit(answer); };
    const bool done = co_await adminSubmitForm(this, &m_save, std::move(send));
    co_return done;
}

void AdminModifierEditForm::submit()
{
    adminStartSubmit(submitAsync());
}

// Owns the form for as long as the panel is up. The coroutine resumes when the panel closes,
// however that came about, and reports no outcome, because the submit step has already dealt with
// the server.
QCoro::Task<void> showAdminModifierEditDialog(std::optional<AdminMenuModifier> group, AdminModifierEditForm::Submit submit)
{
    auto *form = new AdminModifierEditForm(std::move(group), {}, std::move(submit));
    // The form has no parent and is handed to QML; explicit C++ ownership keeps the engine's
    // garbage collector from deleting it while this coroutine still holds the raw pointer.
    QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
    const QVariantMap properties{{QStringLiteral("form"), QVariant::fromValue<QObject *>(form)}};
    // The value the panel closes with is ignored. `true` is delivered in every case, simply to
    // wake the waiting coroutine.
    std::function<void(std::function<void(bool)>)> start = [properties](std::function<void(bool)> deliver) {
        showAdminPanel(QUrl(QStringLiteral("qrc:/screens/admin/AdminModifierEditDialog.qml")), properties, 520,
                       [deliver](const std::optional<QVariant> &) { deliver(true); });
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
    // Closing comes before deletion: a save may still be running, and `m_open` tells it that the
    // panel has gone. Deletion waits for the event loop, so code of the form still on the stack
    // can finish.
    form->close();
    form->deleteLater();
}

// ---------------------------------------------------------------- screen

AdminModifiersState::Neighbours AdminModifiersState::Neighbours::standard()
{
    // The real dialogs, used by the shorter constructor; the longer one takes other functions in
    // their place.
    Neighbours n;
    n.edit = showAdminModifierEditDialog;
    n.confirm = posConfirmWithDialog;
    return n;
}

AdminModifiersState::AdminModifiersState(PosAdminController *controller, QObject *parent)
    : AdminModifiersState(controller, Neighbours::standard(), parent)
{
}

AdminModifiersState::AdminModifiersState(PosAdminController *controller, Neighbours neighbours, QObject *parent)
    : QObject(parent), m_controller(controller), m_neighbours(std::move(neighbours))
{
    // The summary and the cards' labels are built here: they follow a language switch too.
    adminRedrawOn(this, controller, nullptr, [this] {
        if (!m_disposed)
            emit changed();
    });
}

AdminModifiersState::~AdminModifiersState()
{
    m_disposed = true;
}

// Silences the redraw callback and detaches the server recheck while the object itself lives on.
void AdminModifiersState::dispose()
{
    m_disposed = true;
    m_recheck.watch(nullptr);
}

QObject *AdminModifiersState::controllerObject() const
{
    return m_controller.data();
}

void AdminModifiersState::setQuery(const QString &text)
{
    if (text != m_query) {
        m_query = text;
        emit changed();
    }
}

// Spinner and error take over only when there are no groups to show, so a reload, or a failed one,
// leaves the existing list in place. Loading is tested before the error: an empty page that is
// loading again shows the spinner even if an error is still set.
QString AdminModifiersState::view() const
{
    if (!m_controller)
        return QStringLiteral("spinner");
    const bool none = m_controller->modifiers().isEmpty();
    if (m_controller->loadingMenu() && none)
        return QStringLiteral("spinner");
    if (m_controller->hasError() && none)
        return QStringLiteral("error");
    return QStringLiteral("list");
}

// Separates a menu without modifier groups from a search that hides them all; an empty string
// means there are cards to show.
QString AdminModifiersState::emptyKind() const
{
    if (!m_controller || m_controller->modifiers().isEmpty())
        return QStringLiteral("none");
    return admin_menu::filterModifiers(m_controller->modifiers(), m_query).isEmpty() ? QStringLiteral("nomatch")
                                                                                      : QString();
}

QString AdminModifiersState::summary() const
{
    if (!m_controller || m_controller->modifiers().isEmpty())
        return {};
    return admin_menu::modifierSummary(m_controller->modifiers(), m_query);
}

QString AdminModifiersState::currency() const
{
    return adminMenuCurrency(m_controller);
}

// Builds the cards for the groups that match the query. A group with 8 options, 7 of them
// available, gets 6 chips, "+2 more" and "7/8 available".
QVariantList AdminModifiersState::cards() const
{
    QVariantList out;
    if (!m_controller)
        return out;
    const QString code = currency();
    for (const AdminMenuModifier &group : admin_menu::filterModifiers(m_controller->modifiers(), m_query)) {
        QVariantList chips;
        qsizetype available = 0;
        // Counted over all options, not just those that get a chip, so the figure also covers the
        // ones behind "more".
        for (const AdminMenuModifierOption &option : group.options)
            available += option.isAvailable ? 1 : 0;
        for (qsizetype i = 0; i < std::min<qsizetype>(6, group.options.size()); ++i) {
            const AdminMenuModifierOption &option = group.options[i];
            // Stays empty for an adjustment of zero, so the chip shows the name alone. The sign is
            // written here and the amount passed on as positive: -0.50 becomes "-" followed by the
            // formatted 0.50.
            QString price;
            if (option.priceAdjustment > 0)
                price = QStringLiteral("+") + formatMoney(code, option.priceAdjustment);
            else if (option.priceAdjustment < 0)
                price = QStringLiteral("-") + formatMoney(code, -option.priceAdjustment);
            chips.append(QVariantMap{{QStringLiteral("name"), option.name},
                                     {QStringLiteral("price"), price},
                                     {QStringLiteral("available"), option.isAvailable}});
        }
        const QString n = QString::number(group.options.size());
        out.append(QVariantMap{
            {QStringLiteral("id"), group.id},
            {QStringLiteral("name"), group.name},
            {QStringLiteral("required"), group.isRequired},
            {QStringLiteral("rules"), admin_menu::rulesLabel(group.isRequired, group.minSelections, group.maxSelections)},
            {QStringLiteral("optionCount"), group.options.size() == 1
                                                ? t("adminModifiersOptionsCountOne", "1 option")
                                                : t("adminModifiersOptionsCount", "{n} options", {{QStringLiteral("n"), n}})},
            {QStringLiteral("availableCount"),
             group.options.isEmpty()
                 ? QString()
                 : t("adminModifiersAvailableCount", "{available}/{total} available",
                     {{QStringLiteral("available"), QString::number(available)}, {QStringLiteral("total"), n}})},
            {QStringLiteral("chips"), chips},
            {QStringLiteral("more"), group.options.size() > 6
                                         ? t("adminModifiersMoreOptions", "+{n} more",
                                             {{QStringLiteral("n"), QString::number(group.options.size() - 6)}})
                                         : QString()}});
    }
    return out;
}

// Either permission is enough.
bool AdminModifiersState::canEdit() const
{
    return m_controller && (m_controller->canManageMenuModifiers() || m_controller->canManageMenu());
}

bool AdminModifiersState::mutating() const
{
    return m_controller && m_controller->mutating();
}

bool AdminModifiersState::loading() const
{
    return m_controller && m_controller->loadingMenu();
}

QString AdminModifiersState::error() const
{
    return m_controller ? m_controller->errorText() : QString();
}

// Runs once however often the page calls it. Groups the controller already holds are shown as they
// are, without a new load.
void AdminModifiersState::start()
{
    if (m_started || !m_controller)
        return;
    m_started = true;
    m_recheck.watch(m_controller);
    if (m_controller->modifiers().isEmpty())
        runPosTaskShowingErrors(m_controller->loadMenu());
}

void AdminModifiersState::refresh()
{
    // Asked for: a failure is said, also while the last list stays on screen.
    if (m_controller)
        runPosTaskShowingErrors(m_controller->loadMenu(true));
}

void AdminModifiersState::retry()
{
    if (!m_controller)
        return;
    m_controller->clearError();
    refresh();
}

void AdminModifiersState::clearError()
{
    if (m_controller)
        m_controller->clearError();
}

// Any negative id means a new group, not just -1. The permission and busy tests sit here, so code
// calling `editAsync()` directly has to make them itself.
void AdminModifiersState::edit(int groupId)
{
    if (canEdit() && !mutating())
        runPosTaskShowingErrors(editAsync(groupId >= 0 ? std::optional<qint64>(groupId) : std::nullopt));
}

void AdminModifiersState::remove(int groupId)
{
    if (canEdit() && !mutating())
        runPosTaskShowingErrors(removeAsync(groupId));
}

// Returns a copy, which stays valid when a reload replaces the controller's list.
std::optional<AdminMenuModifier> AdminModifiersState::findGroup(qint64 id) const
{
    if (!m_controller)
        return std::nullopt;
    for (const AdminMenuModifier &group : m_controller->modifiers()) {
        if (group.id == id)
            return group;
    }
    return std::nullopt;
}

// An id that is no longer in the list ends the edit silently; only a call without an id opens an
// empty form.
QCoro::Task<void> AdminModifiersState::editAsync(std::optional<qint64> groupId)
{
    QPointer<AdminModifiersState> self(this);
    std::optional<AdminMenuModifier> group;
    if (groupId) {
        group = findGroup(*groupId);
        if (!group)
            co_return;
    }
    // Captures the group as it was when the form opened. `submitEdit()` needs that earlier state
    // to tell what the person changed from what they left alone.
    AdminModifierEditForm::Submit submit = [self, group](AdminModifierEditResult result) {
        return submitEdit(self, group, std::move(result));
    };
    co_await m_neighbours.edit(group, std::move(submit));
}

// Static, with the page passed as a QPointer, because the form can submit after the page has been
// destroyed; a member coroutine would hold a dangling `this`. The returned text follows the
// `Submit` contract: empty for success, otherwise the reason shown in the form.
QCoro::Task<QString> AdminModifiersState::submitEdit(QPointer<AdminModifiersState> self,
                                                     std::optional<AdminMenuModifier> group,
                                                     AdminModifierEditResult result)
{
    const QString notSaved = t("adminNotSaved", "Not saved. Try again.");
    if (!self || !self->m_controller)
        co_return notSaved;
    QPointer<PosAdminController> controller = self->m_controller;
    bool ok = false;
    if (group) {
        // The form may have stood open over an import or a save elsewhere: what the person left
        // alone goes out as the server holds it now, never as the form first showed it.
        co_await controller->loadMenu();
        // The reload gave both objects time to go away, and `findGroup()` and the update need
        // them.
        if (!self || !controller)
            co_return notSaved;
        // Three versions meet here: the group as opened, the person's answer and the group as just
        // reloaded. If the reload no longer lists the group there is nothing to merge with, and
        // the answer goes out as typed under the old id.
        const std::optional<AdminMenuModifier> current = self->findGroup(group->id);
        const AdminModifierEditResult sent = current ? admin_menu::onCurrentGroup(*group, result, *current) : result;
        ok = co_await controller->updateModifier(group->id, sent.toBody());
    } else {
        ok = co_await controller->createModifier(result.toBody());
    }
    co_return adminSaveRefusal(controller, ok, notSaved);
}

// The group is looked up first because its name is the text of the question; an unknown id asks
// nothing. The dialog can stay open for any length of time, so the page and controller are tested
// again before the delete, with `self` first because `m_controller` is a member.
QCoro::Task<void> AdminModifiersState::removeAsync(qint64 groupId)
{
    QPointer<AdminModifiersState> self(this);
    const std::optional<AdminMenuModifier> group = findGroup(groupId);
    if (!group)
        co_return;
    PosConfirmRequest request;
    request.title = t("adminDeleteModifier", "Delete modifier?");
    request.message = group->name;
    request.destructive = true;
    const bool confirmed = co_await m_neighbours.confirm(request);
    if (self && confirmed && m_controller)
        co_await m_controller->deleteModifier(groupId);
}
