/*
 * Drives the opening and the closing of a cash shift. The opening form sends the float and notes
 * to the controller, either as a blocking card or as a dialog that leaves once a shift turns out
 * to be open. The closing form loads a summary plus the offline cash, derives the expected drawer
 * and the variance, and reads the figures again before it books the count. Both forms pass on the
 * controller's changed() signal, and their submits check after a wait that the form still exists
 * and is not disposed.
 */
#include "screens/shift/pos_shift_forms.h"
#include "screens/reports/report_tasks.h"


#include <QDebug>

#include <cmath>

#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "screens/payment/money_input.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "utils/formatting.h"
#include "utils/totals.h"
#include "utils/pos_errors.h"
#include "widgets/pos_toast_host.h"

namespace {
QString shiftText(const char *key, const char *english, const QMap<QString, QString> &params = {})
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english), params);
}

// Falls back to USD while there is no controller or bootstrap, so amounts can be formatted before
// the session's data is there.
QString currencyOf(const PosController *controller)
{
    if (controller && controller->bootstrap())
        return controller->bootstrap()->restaurant.defaultCurrency;
    return QStringLiteral("USD");
}
// Both forms rebuild on every change of the register controller they read.
template<typename Form>
bool followController(Form *form, QPointer<PosController> &held, QMetaObject::Connection &connection,
                      PosController *controller)
{
    if (held == controller)
        return false;
    QObject::disconnect(connection);
    held = controller;
    if (controller)
        connection = QObject::connect(controller, &PosController::changed, form, &Form::changed);
    // True asks the caller to emit changed() itself, since the new connection reports only the
    // controller's later changes.
    return true;
}
} // namespace

// Rounds to whole cents so that floating-point residue is no variance: 0.1 + 0.2 counted against
// 0.3 expected gives 0, not 5.6e-17. varianceState() relies on this when it compares with 0
// exactly.
double shiftVariance(double counted, double expected)
{
    return std::round((counted - expected) * 100.0) / 100.0;
}

// --- Opening ------------------------------------------------------------------

PosOpenShiftFormState::PosOpenShiftFormState(QObject *parent) : QObject(parent)
{
    m_amount.set(QStringLiteral("0"));
    // changed() also carries the controller's changes, so a shift opened elsewhere is noticed
    // here. Any emit of changed() in this class may therefore run leaveWhenShiftOpen() before it
    // returns.
    connect(this, &PosOpenShiftFormState::changed, this, &PosOpenShiftFormState::leaveWhenShiftOpen);
}

PosOpenShiftFormState::~PosOpenShiftFormState()
{
    // A QPointer to the form is cleared only later, in the QObject destructor; until then this
    // flag marks the form as gone.
    m_disposed = true;
}

PosController *PosOpenShiftFormState::controller() const
{
    return m_controller;
}

void PosOpenShiftFormState::setController(PosController *controller)
{
    if (followController(this, m_controller, m_connection, controller))
        emit changed();
}

void PosOpenShiftFormState::setDialog(bool on)
{
    if (m_dialog == on)
        return;
    m_dialog = on;
    emit changed();
}

void PosOpenShiftFormState::setAmountText(const QString &text)
{
    // Always notify: the field may still show a refused text.
    m_amount.edit(text);
    emit changed();
}

void PosOpenShiftFormState::setNotesText(const QString &text)
{
    if (m_notes == text)
        return;
    m_notes = text;
    emit changed();
}

QString PosOpenShiftFormState::title() const
{
    return m_dialog ? shiftText("shiftOpenTitle", "Open shift") : shiftText("shiftOpenRequiredTitle", "Open shift to continue");
}

QString PosOpenShiftFormState::subtitle() const
{
    return m_dialog ? shiftText("shiftOpenSubtitle", "Count the drawer, then start selling")
                    : shiftText("shiftRequiredSubtitle", "A shift is required before taking orders");
}

QString PosOpenShiftFormState::floatForText() const
{
    QString branch;
    if (m_controller && m_controller->bootstrap())
        branch = m_controller->bootstrap()->branch.name;
    else
        branch = shiftText("shiftThisBranch", "this branch");
    return shiftText("shiftOpeningFloatFor", "Opening float for {branch}", {{QStringLiteral("branch"), branch}});
}

QString PosOpenShiftFormState::currency() const
{
    return currencyOf(m_controller);
}

// Returns true when the controller opened the shift, even if the form went away meanwhile.
// Refusals are shown here and return false.
QCoro::Task<bool> PosOpenShiftFormState::submitAsync()
{
    if (m_busy)
        co_return false;
    QPointer<PosController> controller = m_controller;
    // The field says under itself why it holds no amount.
    if (!controller || !m_amount.amount())
        co_return false;
    // While busy is up, leaveWhenShiftOpen() and dispose() stay silent, so an open shift that
    // appears during the request is reported by this submit alone.
    m_busy = true;
    emit changed();
    // Float, notes and mode are read before the wait: later edits do not change what is sent, and
    // the form may be gone afterwards.
    const double openingFloat = m_amount.value();
    const QString notes = m_notes.trimmed();
    QPointer<PosOpenShiftFormState> self(this);
    const bool dialog = m_dialog;
    try {
        co_await controller->openShift(notes, openingFloat);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A refused float is a sentence to read before the register moves on.
        const auto showRefusal = [&error] {
            showPosSnackBar(posUserFacingError(error), PosToastHost::readingDurationMs, true);
        };
        if (!self || self->m_disposed) {
            // A refused float takes the blocking card away with it (the
            // branch's shift is open after all): the word still shows.
            if (controller)
                showRefusal();
            co_return false;
        }
        if (dialog) {
            self->m_busy = false;
            showRefusal();
            // The refusal reloaded the shift state: over an open shift the
            // dialog has nothing left to offer, and the refusal said why.
            if (self->shiftIsOpen()) {
                // Set before the signal, so a later changed() does not make leaveWhenShiftOpen()
                // leave again and add a second message about the float.
                self->m_left = true;
                emit self->shiftOpenElsewhere();
                co_return false;
            }
            emit self->changed();
        } else {
            showRefusal();
            self->m_busy = false;
            emit self->changed();
        }
        co_return false;
    }
    // The blocking card goes away as soon as the shift is open, before this
    // line runs: the word is the register's, not the form's.
    showPosSnackBar(shiftText("shiftOpenedSnack", "Shift opened"));
    if (!self || self->m_disposed)
        co_return true;
    if (dialog) {
        // Busy stays up for a dialog, as opened() is its way out. Lowering it and emitting
        // changed() here would let leaveWhenShiftOpen() take the new shift for someone else's and
        // report the float as not recorded.
        emit self->opened();
    } else {
        self->m_busy = false;
        emit self->changed();
    }
    co_return true;
}

void PosOpenShiftFormState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Only an idle blocking card speaks here. A dialog reports through leaveWhenShiftOpen(), and a
    // busy form leaves the message to its running submit.
    if (m_dialog || m_busy || !shiftIsOpen())
        return;
    sayFloatNotRecorded();
}

bool PosOpenShiftFormState::shiftIsOpen() const
{
    if (!m_controller || !m_controller->bootstrap())
        return false;
    const PosBootstrap &bootstrap = *m_controller->bootstrap();
    // A current shift alone is not enough: while posBlocked is set, the shift does not count as
    // open here.
    return bootstrap.currentShift && !bootstrap.posBlocked;
}

void PosOpenShiftFormState::leaveWhenShiftOpen()
{
    if (!m_dialog || m_busy || m_disposed || m_left || !shiftIsOpen())
        return;
    // Marked first, so the dialog leaves at most once however many changes follow.
    m_left = true;
    sayFloatNotRecorded();
    emit shiftOpenElsewhere();
}

void PosOpenShiftFormState::sayFloatNotRecorded() const
{
    // An amount the field could not read yet is named as it was typed.
    const std::optional<double> typed = m_amount.amount();
    const QString typedText = m_amount.text().trimmed();
    // Silent when there is no float to lose: a readable amount that is not above 0, or unreadable
    // text that is blank. A readable 50 is named as money, other text as it was typed.
    if (typed ? !(*typed > 0) : typedText.isEmpty())
        return;
    const QString amount = typed ? formatMoney(currency(), *typed) : typedText;
    showPosSnackBar(shiftText("shiftFloatNotRecorded",
                              "A shift is already open at this branch; the float of {amount} was not recorded.",
                              {{QStringLiteral("amount"), amount}}),
                    PosToastHost::readingDurationMs, true);
}

void PosOpenShiftFormState::submit()
{
    // The bool result is dropped; the view learns the outcome from signals and snack bars.
    runReportTask(submitAsync());
}

// --- Closing ------------------------------------------------------------------

PosCloseShiftDialogState::PosCloseShiftDialogState(QObject *parent) : QObject(parent) {}

PosCloseShiftDialogState::~PosCloseShiftDialogState()
{
    m_disposed = true;
}

PosController *PosCloseShiftDialogState::controller() const
{
    return m_controller;
}

void PosCloseShiftDialogState::setController(PosController *controller)
{
    if (followController(this, m_controller, m_connection, controller))
        emit changed();
}

void PosCloseShiftDialogState::setCountedText(const QString &text)
{
    m_counted.edit(text);
    emit changed();
}

void PosCloseShiftDialogState::setNotesText(const QString &text)
{
    if (m_notes == text)
        return;
    m_notes = text;
    emit changed();
}

QString PosCloseShiftDialogState::currency() const
{
    return currencyOf(m_controller);
}

QString PosCloseShiftDialogState::money(double amount) const
{
    return formatMoney(currency(), amount);
}

QString PosCloseShiftDialogState::ordersTotalText() const
{
    return m_summary ? money(m_summary->ordersTotal) : QString();
}

QString PosCloseShiftDialogState::paidOrdersLine() const
{
    if (!m_summary)
        return {};
    // Only exactly 1 takes the singular text, so an empty shift reads "0 paid orders". With 3 paid
    // and 2 unpaid orders the English line is "3 paid orders · 2 unpaid (…)", the amount in
    // brackets being the unpaid total.
    QString line = m_summary->ordersCount == 1
                       ? shiftText("shiftPaidOrderOne", "1 paid order")
                       : shiftText("shiftPaidOrders", "{count} paid orders",
                            {{QStringLiteral("count"), QString::number(m_summary->ordersCount)}});
    if (m_summary->unpaidOrdersCount > 0)
        line += shiftText("shiftUnpaidSuffix", " · {count} unpaid ({amount})",
                   {{QStringLiteral("count"), QString::number(m_summary->unpaidOrdersCount)},
                    {QStringLiteral("amount"), money(m_summary->unpaidOrdersTotal)}});
    return line;
}

QVariantList PosCloseShiftDialogState::methodRows() const
{
    QVariantList rows;
    if (!m_summary)
        return rows;
    // The server's order; a summary made without it keeps the map's.
    QStringList order = m_summary->paymentMethodOrder;
    // Methods the order list lacks are appended, so no total is left out: an order of [card] with
    // totals for card and cash becomes [card, cash].
    for (auto it = m_summary->paymentMethods.cbegin(); it != m_summary->paymentMethods.cend(); ++it) {
        if (!order.contains(it.key()))
            order.append(it.key());
    }
    for (const QString &key : std::as_const(order)) {
        const auto it = m_summary->paymentMethods.constFind(key);
        // A method named in the order but without a total gets no row.
        if (it == m_summary->paymentMethods.cend())
            continue;
        // The payments taken by the method, not the orders nor the cash handed over.
        const QString label = it->count == 1
                                  ? shiftText("shiftMethodPaymentOne", "{method} · 1 payment",
                                              {{QStringLiteral("method"), formatPaymentMethod(key)}})
                                  : shiftText("shiftMethodPayments", "{method} · {count} payments",
                                              {{QStringLiteral("method"), formatPaymentMethod(key)},
                                               {QStringLiteral("count"), QString::number(it->count)}});
        rows << QVariantMap{{QStringLiteral("key"), key},
                            {QStringLiteral("label"), label},
                            {QStringLiteral("total"), money(it->total)}};
    }
    return rows;
}

QString PosCloseShiftDialogState::tipsLine() const
{
    if (!m_summary || !(m_summary->tipsTotal > 0))
        return {};
    return shiftText("shiftTipsOnOrders", "Tips on orders: {amount}",
              {{QStringLiteral("amount"), money(m_summary->tipsTotal)}});
}

// Builds the reckoning from opening float to counted cash. Change and the two offline rows appear
// only when they hold something; the other rows are there whenever a summary is.
QVariantList PosCloseShiftDialogState::moneyRows() const
{
    QVariantList rows;
    if (!m_summary)
        return rows;
    const auto row = [&rows](const QString &key, const QString &label, const QString &amount, const char *look) {
        rows << QVariantMap{{QStringLiteral("key"), key},
                            {QStringLiteral("label"), label},
                            {QStringLiteral("amount"), amount},
                            {QStringLiteral("look"), QString::fromLatin1(look)}};
    };
    row(QStringLiteral("opening"), shiftText("shiftOpeningFloat", "Opening float"), money(m_summary->openingFloat), "plain");
    row(QStringLiteral("cashSales"), shiftText("shiftCashSales", "Cash received, before change"), money(m_summary->cashFromSales), "plain");
    if (m_summary->changeGivenTotal > 0)
        row(QStringLiteral("change"), shiftText("shiftChangeGiven", "Change given back"), money(m_summary->changeGivenTotal),
            "muted");
    if (m_unsynced.count > 0)
        row(QStringLiteral("unsynced"),
            shiftText("shiftUnsyncedCash", "Offline cash sales not yet synced ({count})",
                      {{QStringLiteral("count"), QString::number(m_unsynced.count)}}),
            money(m_unsynced.amount), "plain");
    // This amount is a correction added to the expected cash, so a positive one gets an explicit
    // plus.
    if (m_unsynced.bookedOtherCount > 0)
        row(QStringLiteral("bookedOther"),
            shiftText("shiftBookedOtherCash", "Offline cash sales the server booked at another amount ({count})",
                      {{QStringLiteral("count"), QString::number(m_unsynced.bookedOtherCount)}}),
            (m_unsynced.bookedOtherAmount > 0 ? QStringLiteral("+") : QString()) + money(m_unsynced.bookedOtherAmount),
            "plain");
    row(QStringLiteral("expected"), shiftText("shiftExpectedDrawer", "Expected in drawer"), money(expectedCash()),
        "emphasised");
    // The row stays while the count is no amount yet, so the field below never moves as it is typed.
    row(QStringLiteral("counted"), shiftText("shiftCounted", "Counted"),
        countedHoldsAmount() ? money(m_counted.value()) : noFigure(), "plain");
    return rows;
}

// Reads the input's value even when its text holds no amount, so callers that show the result
// check countedHoldsAmount() first, as varianceState() does.
std::optional<double> PosCloseShiftDialogState::variance() const
{
    if (!m_summary)
        return std::nullopt;
    return shiftVariance(m_counted.value(), expectedCash());
}

bool PosCloseShiftDialogState::countedHoldsAmount() const
{
    // Blank text is ruled out separately, so an emptied field counts as not counted yet, whatever
    // amount the input makes of it.
    return !m_counted.text().trimmed().isEmpty() && m_counted.amount();
}

QString PosCloseShiftDialogState::noFigure()
{
    return QString(QChar(0x2014));
}

double PosCloseShiftDialogState::expectedCash() const
{
    // Both offline amounts belong in the drawer's total: 250.00 from the summary, 20.00 unsynced
    // and -1.50 booked differently give 268.50.
    return m_summary ? roundMoney(m_summary->expectedCash + m_unsynced.amount + m_unsynced.bookedOtherAmount) : 0.0;
}

// Empty means there is nothing to judge yet. With 268.50 expected, a count of 268.50 is balanced,
// 270.00 is over by 1.50 and 265.00 is short by 3.50.
QString PosCloseShiftDialogState::varianceState() const
{
    const std::optional<double> v = variance();
    if (!v || !countedHoldsAmount())
        return {};
    if (*v == 0)
        return QStringLiteral("balanced");
    return *v > 0 ? QStringLiteral("over") : QStringLiteral("short");
}

QString PosCloseShiftDialogState::varianceText() const
{
    const QString state = varianceState();
    // A dash holds the place while the count is no amount; without a summary there is no text at
    // all.
    if (state.isEmpty())
        return m_summary ? noFigure() : QString();
    // A non-empty state implies that variance() holds a value, so it can be dereferenced here.
    const double v = *variance();
    const QString word = state == u"balanced" ? shiftText("shiftBalanced", "Balanced")
                         : state == u"over"   ? shiftText("shiftOver", "Over")
                                              : shiftText("shiftShort", "Short");
    return (state == u"over" ? QStringLiteral("+") : QString()) + money(v) + QStringLiteral(" · ") + word;
}

void PosCloseShiftDialogState::showSummary(const PosShiftCloseSummary &summary, const PosUnsyncedCash &unsynced)
{
    // Raising the generation makes a load that is still waiting fail its check, so it cannot
    // overwrite these figures.
    ++m_loadGeneration;
    m_loading = false;
    m_error.reset();
    m_figuresMoved.clear();
    m_summary = summary;
    m_unsynced = unsynced;
    // The count starts at the expected cash, which is computed from the two members just assigned;
    // this line has to follow them.
    m_counted.set(PosMoneyInput::twoDecimals(expectedCash()));
    emit changed();
}

// Compares an earlier summary, taken without offline cash, with the figures now on the card, so
// showSummary() has to run first.
void PosCloseShiftDialogState::showFiguresMovedFrom(const PosShiftCloseSummary &before)
{
    m_figuresMoved = movedText(Figures{before, {}});
    emit changed();
}

// Reads what the card shows in two steps. A missing controller or a failed summary throws to the
// caller, since nothing can be shown without a summary.
QCoro::Task<PosCloseShiftDialogState::Figures> PosCloseShiftDialogState::readFigures(QPointer<PosController> controller)
{
    if (!controller)
        throw PosApiException(shiftText("authNotSignedIn", "Not signed in"));
    Figures figures;
    QCoro::Task<PosShiftCloseSummary> fetching = controller->fetchShiftCloseSummary();
    figures.summary = co_await std::move(fetching);
    // The controller may have gone during the first wait, so it is checked again before the second
    // request.
    if (controller) {
        // The offline cash is optional: a standard exception here is logged, and the summary is
        // returned with the default offline figures.
        try {
            QCoro::Task<PosUnsyncedCash> reading = controller->unsyncedShiftCash();
            figures.unsynced = co_await std::move(reading);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Shift close: the offline queue could not be read:" << error.what();
        }
    }
    co_return figures;
}

// Decides whether a count may be booked against the figures on the card. A figure newly shown
// there has to be compared here too, or its change goes unnoticed. The order of the methods and
// the local uuids are not compared.
bool PosCloseShiftDialogState::sameFigures(const Figures &a, const Figures &b)
{
    // Amounts match within half a cent: 10.00 and 10.004 are the same, 10.00 and 10.01 are not.
    const auto same = [](double x, double y) { return std::abs(x - y) < 0.005; };
    const PosShiftCloseSummary &s = a.summary;
    const PosShiftCloseSummary &t = b.summary;
    if (!same(s.openingFloat, t.openingFloat) || s.ordersCount != t.ordersCount || !same(s.ordersTotal, t.ordersTotal)
        || s.unpaidOrdersCount != t.unpaidOrdersCount || !same(s.unpaidOrdersTotal, t.unpaidOrdersTotal)
        || !same(s.tipsTotal, t.tipsTotal) || !same(s.cashFromSales, t.cashFromSales)
        || !same(s.changeGivenTotal, t.changeGivenTotal) || !same(s.expectedCash, t.expectedCash)
        || s.paymentMethods.keys() != t.paymentMethods.keys())
        return false;
    for (auto it = s.paymentMethods.cbegin(); it != s.paymentMethods.cend(); ++it) {
        // The key sets were found equal above, so this lookup finds a real entry and not a default
        // one.
        const PosShiftPaymentMethodTotal &other = t.paymentMethods.value(it.key());
        if (it->count != other.count || !same(it->total, other.total))
            return false;
    }
    return a.unsynced.count == b.unsynced.count && same(a.unsynced.amount, b.unsynced.amount)
           && a.unsynced.bookedOtherCount == b.unsynced.bookedOtherCount
           && same(a.unsynced.bookedOtherAmount, b.unsynced.bookedOtherAmount);
}

// Takes "now" from the members, so the new figures must be stored before this is called.
QString PosCloseShiftDialogState::movedText(const Figures &before) const
{
    // The same sum as in expectedCash(), applied to the earlier figures.
    const double was = roundMoney(before.summary.expectedCash + before.unsynced.amount + before.unsynced.bookedOtherAmount);
    const double now = expectedCash();
    // If the drawer moved from 250.00 to 270.00, both amounts are named. A change that leaves the
    // cash alone, such as one more card sale, gets the general text.
    if (std::abs(was - now) >= 0.005)
        return shiftText("shiftFiguresMovedCash",
                         "Sales were booked while this card was open: expected in drawer is now {now} (was {was}). "
                         "Check the count, then press Close shift again.",
                         {{QStringLiteral("now"), money(now)}, {QStringLiteral("was"), money(was)}});
    return shiftText("shiftFiguresMoved",
                     "The shift's sales changed while this card was open; the card shows them now. "
                     "Check them, then press Close shift again.");
}

QCoro::Task<void> PosCloseShiftDialogState::loadAsync()
{
    QPointer<PosController> controller = m_controller;
    m_loading = true;
    m_error.reset();
    m_figuresMoved.clear();
    // Each load takes a new number, so of several overlapping loads only the latest passes
    // current() and fills the card.
    const int generation = ++m_loadGeneration;
    emit changed();
    QPointer<PosCloseShiftDialogState> self(this);
    const auto current = [&self, generation] {
        return self && !self->m_disposed && self->m_loadGeneration == generation;
    };
    std::optional<QString> failure;
    std::optional<Figures> figures;
    // Noted before the wait, because the controller's shift state may change while the figures are
    // read.
    const bool hadShift = hasOpenShift();
    try {
        QCoro::Task<Figures> reading = readFigures(controller);
        figures = co_await std::move(reading);
    } catch (const PosApiException &e) {
        failure = posUserFacingError(e);
    } catch (...) {
        failure = shiftText("shiftSummaryLoadFailed", "Could not load shift summary.");
    }
    // An outdated load leaves the loading flag alone; it belongs to the load or summary that
    // replaced this one.
    if (!current())
        co_return;
    m_loading = false;
    if (!figures && failure && leaveIfShiftGone(hadShift, *failure))
        co_return;
    if (figures) {
        m_summary = figures->summary;
        m_unsynced = figures->unsynced;
        m_counted.set(PosMoneyInput::twoDecimals(expectedCash()));
    } else {
        // An earlier summary stays in place when a reload fails; only the error is set.
        m_error = failure;
    }
    emit changed();
    if (figures)
        emit summaryLoaded();
}

// Closes in two requests: the figures are read again, and only if they match the card is the count
// sent. Returns true once the controller has closed the shift, even if the form is gone by then.
QCoro::Task<bool> PosCloseShiftDialogState::submitAsync()
{
    // m_summary is dereferenced below without a further check, so canClose() has to refuse while
    // there is none.
    if (!canClose())
        co_return false;
    QPointer<PosController> controller = m_controller;
    if (!controller)
        co_return false;
    m_busy = true;
    emit changed();
    const QString notes = m_notes.trimmed();
    const double counted = m_counted.value();
    const bool hadShift = hasOpenShift();
    // A copy of what the user counted against, since the members may be replaced during the wait.
    const Figures shown{*m_summary, m_unsynced};
    QPointer<PosCloseShiftDialogState> self(this);
    // To be called only after self was checked, as it dereferences the pointer. Busy goes down
    // first because leaveIfShiftGone() may emit changed() and close the form.
    const auto refused = [&self, hadShift](const std::exception_ptr &error) {
        self->m_busy = false;
        if (self->leaveIfShiftGone(hadShift, posUserFacingError(error)))
            return;
        emit self->changed();
        showPosErrorSnackBar(error);
    };
    // Counting takes minutes while other registers sell: the count is
    // recorded only against the figures the card showed.
    std::optional<Figures> fresh;
    try {
        QCoro::Task<Figures> reading = readFigures(controller);
        fresh = co_await std::move(reading);
    } catch (...) {
        if (self && !self->m_disposed)
            refused(std::current_exception());
        co_return false;
    }
    if (!self || self->m_disposed || !controller)
        co_return false;
    // The card takes the new figures but keeps the typed count, and nothing is sent. The next
    // press compares against these figures, so it goes through if no more sales came in.
    if (!sameFigures(shown, *fresh)) {
        m_summary = fresh->summary;
        m_unsynced = fresh->unsynced;
        m_figuresMoved = movedText(shown);
        m_busy = false;
        emit changed();
        co_return false;
    }
    try {
        // The uuids come from the same read as the unsynced amount, so they name the sales that
        // the expected cash includes.
        co_await controller->closeShift(notes, counted, fresh->unsynced.localUuids);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && !self->m_disposed)
            refused(error);
        co_return false;
    }
    if (!self || self->m_disposed)
        co_return true;
    showPosSnackBar(shiftText("shiftClosedSnack", "Shift closed"));
    emit self->closed();
    co_return true;
}

bool PosCloseShiftDialogState::hasOpenShift() const
{
    // Unlike the opening form's check, this one ignores posBlocked: a shift that exists can still
    // be closed.
    return m_controller && m_controller->bootstrap() && m_controller->bootstrap()->currentShift;
}

bool PosCloseShiftDialogState::leaveIfShiftGone(bool hadShift, const QString &why)
{
    // A shift is gone only if there was one before the request and a bootstrap now shows none.
    // Without a bootstrap nothing is known, so the form stays and the caller shows the failure.
    if (!hadShift || !m_controller || !m_controller->bootstrap() || hasOpenShift())
        return false;
    emit changed();
    showPosErrorSnackBar(why);
    // The same signal as after a successful close, so the view needs no separate way out. Callers
    // lower their loading or busy flag before they get here.
    emit closed();
    return true;
}

void PosCloseShiftDialogState::load()
{
    runReportTask(loadAsync());
}

void PosCloseShiftDialogState::submit()
{
    runReportTask(submitAsync());
}
