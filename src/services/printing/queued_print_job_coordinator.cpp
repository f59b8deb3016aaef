/*
 * Runs the register's print jobs one at a time and keeps those that fail until they print or are
 * no longer wanted. Enqueuing puts a job in m_queue, stores it and starts drain, which prints from
 * the front; handleFailure moves a failed job to m_failed, puts it back for a server cooldown or
 * settles it. Better printer health, the watch timer or retryJob bring failed jobs back. A job's
 * key links the queue, failed jobs, done marks, held copies and stored rows, so they must change
 * together. attach supplies the session and restores what the last run left.
 */
#include "services/printing/queued_print_job_coordinator.h"

#include <QDebug>

#include <QCoroTimer>

#include <algorithm>
#include <tuple>

#include "models/bootstrap.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/pending_order_store.h"
#include "services/pos_api.h"
#include "services/pos_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/print_skipped.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/usb_printer_config.h"
#include "utils/json_utils.h"
#include "utils/thermal_printer_messages.h"

namespace {

// isServerClientFailure recognises this error by its text, so a throw for a missing session has to
// use this constant.
const QString notSignedIn = QStringLiteral("Not signed in.");
const QString notSupported = QStringLiteral("Printing is not supported on this device.");
const QString paperOutMessage = QStringLiteral("Printer paper out. Replace the roll.");
const QString disconnectedMessage = QStringLiteral("The printer is disconnected or not responding.");
// An order's ticket printed before a restart must not print again when the
// order is later resumed, reopened or paid here.
const QString doneKeysPreference = QStringLiteral("pos_print_jobs_done_keys");
// The print queue's copies of kept jobs: "job key<TAB>queue<TAB>job number".
const QString heldCopiesPreference = QStringLiteral("pos_print_jobs_held_copies");
// Kitchen tickets part printed: "job key<TAB>slips out<TAB>slips in all".
const QString kotSlipsOutPreference = QStringLiteral("pos_print_jobs_kot_slips_out");
// Jobs handed to the print queue that nobody keeps: "queue<TAB>job number".
const QString looseCopiesPreference = QStringLiteral("pos_print_jobs_loose_copies");

// An entry of key K, queue Counter and number 17 becomes K mapped to job 17 of Counter. Entries
// with another count of fields, an empty key or a number below 1 are skipped.
QHash<QString, PrintQueueJob> heldCopiesFromPreference()
{
    QHash<QString, PrintQueueJob> copies;
    const QStringList entries = PosStorage::openPreferences()->value(heldCopiesPreference).toStringList();
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'\t');
        bool ok = false;
        const qint64 id = parts.size() == 3 ? parts.at(2).toLongLong(&ok) : 0;
        if (ok && id > 0 && !parts.at(0).isEmpty())
            copies.insert(parts.at(0), PrintQueueJob{parts.at(1), id});
    }
    return copies;
}

void saveHeldCopiesToPreference(const QHash<QString, PrintQueueJob> &copies)
{
    QStringList entries;
    for (auto it = copies.cbegin(); it != copies.cend(); ++it)
        entries << it.key() + u'\t' + it->queue + u'\t' + QString::number(it->id);
    // A hash gives its entries in no fixed order; sorting stores the same content as the same
    // list.
    entries.sort();
    PosStorage::openPreferences()->setValue(heldCopiesPreference, entries);
}

// Two fields instead of three, as no job's key belongs to these copies; hence a list and not a
// hash.
QList<PrintQueueJob> looseCopiesFromPreference()
{
    QList<PrintQueueJob> copies;
    const QStringList entries = PosStorage::openPreferences()->value(looseCopiesPreference).toStringList();
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'\t');
        bool ok = false;
        const qint64 id = parts.size() == 2 ? parts.at(1).toLongLong(&ok) : 0;
        if (ok && id > 0)
            copies.append(PrintQueueJob{parts.at(0), id});
    }
    return copies;
}

void saveLooseCopiesToPreference(const QList<PrintQueueJob> &copies)
{
    QStringList entries;
    for (const PrintQueueJob &copy : copies)
        entries << copy.queue + u'\t' + QString::number(copy.id);
    PosStorage::openPreferences()->setValue(looseCopiesPreference, entries);
}

QHash<QString, QPair<int, int>> kotSlipsOutFromPreference()
{
    QHash<QString, QPair<int, int>> slipsOut;
    const QStringList entries = PosStorage::openPreferences()->value(kotSlipsOutPreference).toStringList();
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(u'\t');
        bool outOk = false;
        bool totalOk = false;
        const int out = parts.size() == 3 ? parts.at(1).toInt(&outOk) : 0;
        const int total = parts.size() == 3 ? parts.at(2).toInt(&totalOk) : 0;
        // No slips out is a valid record, but a ticket of no slips is not. "1" and "3" read as one
        // slip out of three.
        if (outOk && totalOk && out >= 0 && total > 0 && !parts.at(0).isEmpty())
            slipsOut.insert(parts.at(0), {out, total});
    }
    return slipsOut;
}

void saveKotSlipsOutToPreference(const QHash<QString, QPair<int, int>> &slipsOut)
{
    QStringList entries;
    for (auto it = slipsOut.cbegin(); it != slipsOut.cend(); ++it)
        entries << it.key() + u'\t' + QString::number(it->first) + u'\t' + QString::number(it->second);
    entries.sort();
    PosStorage::openPreferences()->setValue(kotSlipsOutPreference, entries);
}

bool isRateLimit(const std::exception_ptr &error, const QString &lowerText)
{
    // Tested first: a text that names a printer write failure is the printer's, even if it also
    // contains the words looked for below.
    if (isPrinterWriteFailureText(lowerText))
        return false;
    if (lowerText.contains(u"too many attempts"))
        return true;
    // Rethrowing is the way to reach the typed exception inside an exception_ptr; an error of
    // another type is no rate limit.
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &failure) {
        return failure.statusCode() == 429;
    } catch (...) {
    }
    return false;
}

// The server or the session failed, not the printer: the printer's health
// must not turn offline over it.
bool isServerClientFailure(const std::exception_ptr &error)
{
    // A missing session is a plain PosStateError, so it is told apart from printer errors by its
    // text.
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &) {
        return true;
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what()) == notSignedIn;
    } catch (...) {
    }
    return false;
}

// Tells printKot whether another try may help: the ticket is not ready yet, or the text says that
// there is nothing to print so far.
bool isKotRetryable(const std::exception_ptr &error)
{
    if (isKotNotReady(error))
        return true;
    const QString text = printingFailureText(error).toLower();
    return text.contains(u"no kot slips") || text.contains(u"not available") || text.contains(u"no printable");
}

// What an offline slip is printed from: the sale, and the branch's cached settings or the
// defaults.
struct OfflineSaleToPrint
{
    PendingOrder sale;
    PosBootstrap bootstrap;
};

// Throws when the sale is gone from this device, as there is nothing left to print from.
QCoro::Task<OfflineSaleToPrint> loadOfflineSale(QString localUuid, PosSession session)
{
    std::optional<PendingOrder> sale = co_await PendingOrderStore::getByUuid(localUuid);
    if (!sale)
        throw PrintSkipped(QStringLiteral("The offline sale is no longer on this device."));
    // Without a usable cached bootstrap (the cache logs why) the slip prints
    // on the defaults.
    std::optional<CachedBootstrapRecords> cached = co_await BootstrapCache::loadBootstrap(session.branchId);
    OfflineSaleToPrint loaded{std::move(*sale), cached ? std::move(cached->bootstrap) : PosBootstrap()};
    co_return loaded;
}

// A sale without a payment entry gives an empty method and so counts as not cash; spaces and
// letter case do not matter.
bool isCashSale(const PendingOrder &sale)
{
    const QJsonValue method = sale.orderData.value(QStringLiteral("pos_register_payment")).toObject().value(QStringLiteral("method"));
    return method.toString().trimmed().compare(QStringLiteral("cash"), Qt::CaseInsensitive) == 0;
}

// Kitchen tickets and offline receipts tell the staff; a server's receipt
// can be reprinted from the order.
// A cash sale's receipt while the branch prints no receipts: it only opens
// the drawer it owes. Not before the branch's settings are known.
bool isDrawerOnly(const PrintJob &job)
{
    if (job.kind != PrintJobKind::receipt || !job.cashier)
        return false;
    // No policy yet means not drawer-only, so the job is treated as an ordinary receipt until the
    // settings are known.
    const std::optional<PosChannelPrintPolicy> policy = PosChannelPrintPolicy::resolveKnown();
    return policy && policy->printsNothing();
}

bool offeredToStaff(const PrintJob &job)
{
    // A drawer owed with receipts off has no slip to tell of.
    return job.kind == PrintJobKind::kot || (!job.localUuid.isEmpty() && !isDrawerOnly(job));
}

// The kitchen's state of a round, past "pending" once a cook or the kitchen
// display took it.
bool kitchenHasRound(const QJsonObject &order, qint64 round)
{
    // Stays false when no line belongs to the round, so a round the server does not know of is not
    // taken as being in the kitchen.
    bool any = false;
    for (const QJsonValue &value : order.value(QStringLiteral("items")).toArray()) {
        const QJsonObject line = value.toObject();
        // A line without a round counts as round 1, and so does one with 0.
        if (std::max<qint64>(1, parseJsonIntOrNull(line.value(QStringLiteral("kot_round"))).value_or(1)) != round)
            continue;
        const QString status = line.value(QStringLiteral("kitchen_status")).toString().trimmed().toLower();
        // One untouched line is enough to print: a round with one line "preparing" and one
        // "pending" answers false.
        if (status.isEmpty() || status == u"pending" || status == u"new" || status == u"queued")
            return false;
        any = true;
    }
    return any;
}

// Gives the reason for dropping a kept ticket, or nothing when it should print. Doubt falls on the
// side of printing: an offline sale not yet synced and a failed request both give nothing.
QCoro::Task<std::optional<QString>> kitchenNeedsNoMore(PrintJob job, PosSession session)
{
    qint64 orderId = job.orderId;
    if (!job.localUuid.isEmpty()) {
        // An offline sale's ticket: what the server made of the sale, once synced.
        const std::optional<PendingOrder> sale = co_await PendingOrderStore::getByUuid(job.localUuid);
        orderId = sale && sale->isSynced() ? sale->serverOrderId.value_or(0) : 0;
    }
    if (orderId <= 0)
        co_return std::nullopt;
    QJsonObject order;
    try {
        PosApi api;
        order = co_await api.fetchOrderForView(session, orderId);
    } catch (const std::exception &error) {
        // Not known now: the kitchen must not lose the ticket over it.
        qInfo().noquote() << "[PRINT] kept kitchen ticket of" << job.orderNumber << "printed unchecked:" << error.what();
        co_return std::nullopt;
    }
    if (order.value(QStringLiteral("kot_printed")).toBool())
        co_return QStringLiteral("its ticket printed at the register that took it.");
    const QString status = order.value(QStringLiteral("status")).toString().trimmed().toLower();
    for (const char *over : {"cancelled", "canceled", "abandoned", "void", "refunded"})
        if (status == QLatin1String(over))
            co_return QStringLiteral("the order is ") + status + u'.';
    // A ticket without a round stands for the first one, as in printKot.
    const qint64 round = std::max<qint64>(1, job.kotRound);
    if (kitchenHasRound(order, round))
        co_return QStringLiteral("the kitchen has round %1 already.").arg(round);
    co_return std::nullopt;
}

} // namespace

// Connects the coordinator to the real printer, stores and settings. Another setup may leave out
// functions that are tested before use, such as openDrawer or saveDoneKeys; now,
// rateLimitRemaining, warmUp and the print functions are called without a test and must be set.
PrintJobQueueSetup PrintJobQueueSetup::standard()
{
    PrintJobQueueSetup setup;
    // The coroutine lambdas in this setup capture nothing and take their arguments by value: a
    // suspended coroutine keeps its parameters, but not the captures of a lambda that is gone.
    setup.printKot = [](QString orderNumber, qint64 kotRound, qint64 orderId, PosSession session,
                        KotSlipsResume resume) -> QCoro::Task<void> {
        co_await PosReceiptPrinterIo::printKotByOrderNumber(orderNumber, session, kotRound, orderId,
                                                            PrintQueueCopy::keep, std::move(resume));
    };
    // The queue keeps what a print queue held, and takes it back before it sends the job again.
    setup.printReceipt = [](qint64 orderId, PosSession session) {
        return PosReceiptPrinterIo::printReceipt(orderId, session, PrintQueueCopy::keep);
    };
    setup.printReceiptByNumber = [](QString orderNumber, PosSession session) {
        return PosReceiptPrinterIo::printReceiptByNumber(orderNumber, session, PrintQueueCopy::keep);
    };
    setup.printOfflineKot = [](QString localUuid, PosSession session) -> QCoro::Task<void> {
        const OfflineSaleToPrint sale = co_await loadOfflineSale(localUuid, session);
        co_await PosReceiptPrinterIo::printOfflineKot(sale.bootstrap, sale.sale, PrintQueueCopy::keep);
        // On paper now: a sale not yet synced tells the server so.
        co_await PendingOrderStore::markKitchenTicketPrinted(localUuid);
    };
    setup.printOfflineReceipt = [](QString localUuid, PosSession session) -> QCoro::Task<void> {
        const OfflineSaleToPrint sale = co_await loadOfflineSale(localUuid, session);
        co_await PosReceiptPrinterIo::printOfflineReceipt(sale.bootstrap, sale.sale, PrintQueueCopy::keep);
    };
    setup.offlineReceiptOut = [](QString localUuid, PosSession) -> QCoro::Task<void> {
        const std::optional<PendingOrder> sale = co_await PendingOrderStore::getByUuid(localUuid);
        // Marked before the drawer is touched, so trouble with the drawer cannot leave a printed
        // receipt unmarked.
        co_await PendingOrderStore::markPrinted(localUuid);
        if (!sale || !isCashSale(*sale))
            co_return;
        // The receipt is out: a drawer that does not open must not print it again.
        try {
            co_await PosReceiptPrinterIo::openCashDrawer();
        } catch (const std::exception &error) {
            qInfo().noquote() << "[PRINT] cash drawer not opened:" << error.what();
        }
    };
    setup.openDrawer = [] { return PosReceiptPrinterIo::openCashDrawer(); };
    setup.withdrawHeldCopy = [](PrintQueueJob copy) { return WindowsPrinterQueue::withdraw(std::move(copy)); };
    setup.loadHeldCopies = [] { return heldCopiesFromPreference(); };
    setup.saveHeldCopies = [](const QHash<QString, PrintQueueJob> &copies) { saveHeldCopiesToPreference(copies); };
    setup.loadKotSlipsOut = [] { return kotSlipsOutFromPreference(); };
    setup.saveKotSlipsOut = [](const QHash<QString, QPair<int, int>> &slipsOut) {
        saveKotSlipsOutToPreference(slipsOut);
    };
    setup.watchHandOvers = [](WindowsPrinterQueue::HandOverWatch watch) {
        WindowsPrinterQueue::setHandOverWatch(std::move(watch));
    };
    setup.loadLooseCopies = [] { return looseCopiesFromPreference(); };
    setup.saveLooseCopies = [](const QList<PrintQueueJob> &copies) { saveLooseCopiesToPreference(copies); };
    setup.warmUp = [] { return PosReceiptPrinterIo::warmUp(); };
    setup.printerSaved = [] { return UsbPrinterStorage::load().has_value(); };
    setup.kitchenTicketsOn = [] { return AutoPrintKotSettings::enabled(); };
    setup.kitchenHasTicket = [](PrintJob job, PosSession session) { return kitchenNeedsNoMore(job, session); };
    setup.loadDoneKeys = [] { return PosStorage::openPreferences()->value(doneKeysPreference).toStringList(); };
    setup.saveDoneKeys = [](const QStringList &keys) { PosStorage::openPreferences()->setValue(doneKeysPreference, keys); };
    setup.rateLimitRemaining = [] { return PosApi::rateLimitRemaining(); };
    setup.now = [] { return QDateTime::currentDateTimeUtc(); };
    return setup;
}

QueuedPrintJobCoordinator::QueuedPrintJobCoordinator(QObject *parent)
    : QueuedPrintJobCoordinator(PrintJobQueueSetup::standard(), parent)
{
}

QueuedPrintJobCoordinator::QueuedPrintJobCoordinator(PrintJobQueueSetup setup, QObject *parent)
    : PrintJobCoordinator(parent), m_setup(std::move(setup))
{
    m_healthWatch.setInterval(m_setup.healthWatchInterval);
    // An exception must not escape from a slot into Qt's event loop, so it ends here as a log
    // line.
    connect(&m_healthWatch, &QTimer::timeout, this, [this] {
        try {
            onHealthWatch();
        } catch (const std::exception &error) {
            qWarning().noquote() << "[PRINT] health watch failed:" << error.what();
        }
    });
    // One shot per cooldown: startDrain runs when it ends, and drain starts a new one if the
    // server still needs rest.
    m_coolDown.setSingleShot(true);
    connect(&m_coolDown, &QTimer::timeout, this, [this] { startDrain(); });
    // Follows the device's switch only when the setup has one to ask.
    if (m_setup.kitchenTicketsOn)
        AutoPrintKotSettings::onSwitchedOff(this, [this] { return dropKeptKitchenTickets(); });
}

// Drops the waiting and the failed kitchen tickets and returns how many there were. A ticket being
// printed has already left m_queue, so this pass does not look at it.
int QueuedPrintJobCoordinator::dropKeptKitchenTickets()
{
    if (m_disposed)
        return 0;
    QStringList keys;
    QStringList numbers;
    // Keys are collected before anything is removed, because settling changes the very containers
    // being walked. The key test counts a ticket found in both places once.
    const auto take = [&](const PrintJob &job) {
        if (job.kind != PrintJobKind::kot || keys.contains(job.key()))
            return;
        keys << job.key();
        numbers << (job.orderNumber.isEmpty() ? QString::number(job.orderId) : job.orderNumber);
    };
    for (const PrintJob &job : m_queue)
        take(job);
    for (const QString &failed : std::as_const(m_failedOrder))
        take(m_failed.value(failed));
    if (keys.isEmpty())
        return 0;
    // Out of the queue before settling, which emits jobSettled: a listener then no longer finds
    // the ticket waiting.
    std::erase_if(m_queue, [&](const PrintJob &job) { return keys.contains(job.key()); });
    for (const QString &key : std::as_const(keys))
        settleUnprinted(key);
    stopWatchWhenNothingFailed();
    qInfo().noquote() << "[PRINT] Auto-print KOT switched off:" << keys.size()
                      << "kitchen tickets kept here dropped:" << numbers.join(QStringLiteral(", "));
    emit changed();
    return int(keys.size());
}

// Wakes the callers that wait in retryFailed for the running retry; they would otherwise stay
// suspended for good.
QueuedPrintJobCoordinator::~QueuedPrintJobCoordinator()
{
    if (m_retry)
        m_retry->settle();
}

void QueuedPrintJobCoordinator::attach(PrinterStatusService *status, ServerUrlSource serverUrl,
                                       SessionSource session)
{
    m_status = status;
    m_serverUrl = std::move(serverUrl);
    m_session = std::move(session);
    // A QCoro task starts at once and runs on after its handle is gone. The stored marks and
    // copies are therefore loaded before this line returns, while the job rows follow later.
    QCoro::Task<void> restoring = restore();
    Q_UNUSED(restoring);
    if (!m_setup.watchHandOvers)
        return;
    // From the moment the print queue takes a job, its number is on disk: a
    // run that ends while the job waits there does not lose or double it.
    QPointer<QueuedPrintJobCoordinator> self(this);
    // The print queue may hold these callbacks longer than this object lives, so they go through
    // the QPointer.
    WindowsPrinterQueue::HandOverWatch watch;
    watch.taken = [self](const PrintQueueJob &copy, PrintQueueCopy fate) {
        if (self)
            self->onHandedOver(copy, fate);
    };
    watch.settled = [self](const PrintQueueJob &copy) {
        if (self)
            self->onHandOverSettled(copy);
    };
    m_setup.watchHandOvers(std::move(watch));
}

QCoro::Task<void> QueuedPrintJobCoordinator::restore()
{
    if (m_restored)
        co_return;
    // Set before the first suspension, so a second attach does not load everything again.
    m_restored = true;
    if (m_setup.loadDoneKeys) {
        // Loaded before the rows, which are compared with these marks to leave out what has
        // printed.
        const QStringList before = m_setup.loadDoneKeys();
        for (const QString &key : before)
            m_done.remember(key);
    }
    if (m_setup.loadHeldCopies) {
        const QHash<QString, PrintQueueJob> kept = m_setup.loadHeldCopies();
        // A copy recorded by this run is newer than the stored one and stays.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            if (!m_heldCopies.contains(it.key()))
                m_heldCopies.insert(it.key(), *it);
    }
    if (m_setup.loadLooseCopies) {
        // A drawer kick or reprint of a run that ended: its moment has
        // passed, and a drawer it owed is owed by its receipt's kept job.
        const QList<PrintQueueJob> left = m_setup.loadLooseCopies();
        for (const PrintQueueJob &copy : left) {
            qInfo().noquote() << "[PRINT] job" << copy.id << "of" << copy.queue << "left by the last run: taken back";
            withdrawQuietly(copy);
        }
        // m_looseCopies does not hold the old entries, so saving it takes them off the disk and
        // the next start does not withdraw them again.
        if (!left.isEmpty())
            saveLooseCopies();
    }
    if (m_setup.loadKotSlipsOut) {
        const QHash<QString, QPair<int, int>> kept = m_setup.loadKotSlipsOut();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            if (!m_kotSlipsOut.contains(it.key()))
                m_kotSlipsOut.insert(it.key(), *it);
    }
    QPointer<QueuedPrintJobCoordinator> self(this);
    const QList<PendingPrintJob> rows = co_await PendingPrintJobStore::loadOpen();
    // The object may have been destroyed or closed during the read; no member may be touched
    // before this test.
    if (!self || m_disposed)
        co_return;
    // Printed or queued by this run while the rows were read.
    const auto seen = [this](const QString &key) { return m_done.contains(key) || m_queuedKeys.contains(key); };
    for (const PendingPrintJob &row : rows) {
        const PrintJob job = PrintJob::fromPending(row);
        const QString key = job.key();
        // A row stored before keys named the server (its key by number) is
        // the same job as one this run queued for that number.
        if (seen(row.jobKey) || seen(key) || m_oldFormKeys.contains(row.jobKey))
            continue;
        // m_failedOrder holds a key once, while the insert below may replace the job under it.
        if (!m_failed.contains(key))
            m_failedOrder.append(key);
        m_failed.insert(key, job);
        // The job is kept for a retry by now; what follows only decides whether the staff is told.
        if (!offeredToStaff(job))
            continue;
        const QString message = row.errorMessage.value_or(QStringLiteral("KOT printing failed"));
        if (isKotNotReadyText(message))
            continue;
        PrintJobFailure failure;
        failure.kind = job.kind;
        failure.orderNumber = job.orderNumber;
        failure.kotRound = job.kotRound;
        failure.paperOut = row.paperOut || isPrinterPaperOutText(message);
        // The first run's exception is gone, so one is made from the stored text for whoever shows
        // the failure.
        failure.error = std::make_exception_ptr(PosStateError(message));
        failure.jobKey = key;
        offerFailure(failure);
    }
    // A copy whose job is no longer open must not print by itself.
    const QStringList copied = m_heldCopies.keys();
    // Walks a copy of the keys, because withdrawing removes entries from m_heldCopies.
    for (const QString &key : copied)
        if (!m_failed.contains(key) && !m_queuedKeys.contains(key))
            withdrawHeldCopyQuietly(key);
    const QStringList partPrinted = m_kotSlipsOut.keys();
    for (const QString &key : partPrinted)
        if (!m_failed.contains(key) && !m_queuedKeys.contains(key))
            forgetKotSlipsOut(key);
    // The watch is what retries restored jobs, so it runs only when there are some.
    if (!m_failed.isEmpty()) {
        m_healthWatch.start();
        emit changed();
    }
}

// The waiting jobs in print order. Unlike m_queuedKeys it leaves out the job being printed, which
// drain has taken off the front.
QStringList QueuedPrintJobCoordinator::queuedKeys() const
{
    QStringList keys;
    for (const PrintJob &job : m_queue)
        keys << job.key();
    return keys;
}

QCoro::Task<void> QueuedPrintJobCoordinator::enqueueKot(qint64 orderId, QString orderNumber, QString source,
                                                        KotEnqueueOptions options)
{
    if (m_disposed)
        co_return;
    if (!kotWanted(orderId, orderNumber, source, options)) {
        // Only a request that names an order and was met by the switched-off setting is logged;
        // other refusals stay silent.
        if ((orderId > 0 || !orderNumber.trimmed().isEmpty()) && m_setup.kitchenTicketsOn && !m_setup.kitchenTicketsOn())
            qInfo().noquote() << "[PRINT] kitchen ticket of" << orderNumber.trimmed()
                              << "not printed here: Auto-print KOT is off on this device";
        co_return;
    }
    // Another device's order, or a waiter's round the server holds: a waiter
    // app or kitchen display without a printer leaves it to the device with
    // the kitchen printer. A checkout's ticket, and every ticket of the
    // register that prints for the kitchen, waits here and says so, as there
    // may be no one else; before it prints, the server is asked whether the
    // kitchen has it by then (kitchenHasTicket).
    const bool keep = options.cashierCheckout || options.keepWithoutPrinter
                      || (m_keepsKitchenTickets && m_keepsKitchenTickets());
    // A setup that cannot say whether a printer is saved counts as having one.
    const bool noPrinter = m_setup.printerSaved && !m_setup.printerSaved();
    if (!keep && noPrinter) {
        qInfo().noquote() << "[PRINT] no printer here: kitchen ticket of" << orderNumber.trimmed()
                          << "not kept on this device, left to the device with the kitchen printer";
        co_return;
    }
    if (noPrinter)
        qInfo().noquote() << "[PRINT] no printer here: kitchen ticket of" << orderNumber.trimmed()
                          << "kept until a printer is saved, unless the kitchen has it by then";
    PrintJob job;
    job.kind = PrintJobKind::kot;
    job.orderId = orderId;
    job.orderNumber = orderNumber.trimmed();
    job.source = source;
    job.cashier = options.cashierCheckout;
    // A negative round becomes 0, meaning no round given; printKot later prints 0 as round 1.
    job.kotRound = std::max<qint64>(0, options.kotRound);
    // Server and branch are fixed when the job is queued, so its key stays the same if someone
    // signs in elsewhere before it prints.
    job.place = currentPlace();
    job.queuedAt = m_setup.now();
    co_await queue(job);
}

QCoro::Task<void> QueuedPrintJobCoordinator::enqueueReceipt(qint64 orderId, QString orderNumber)
{
    co_await queueReceipt(orderId, std::move(orderNumber), false);
}

QCoro::Task<void> QueuedPrintJobCoordinator::enqueueReceiptOpeningDrawer(qint64 orderId, QString orderNumber)
{
    co_await queueReceipt(orderId, std::move(orderNumber), true);
}

// paid gives the job a key of its own, so a bill printed earlier for the same order does not keep
// the paid receipt out.
QCoro::Task<void> QueuedPrintJobCoordinator::enqueuePaidReceipt(qint64 orderId, QString orderNumber, bool openDrawer)
{
    co_await queueReceipt(orderId, std::move(orderNumber), openDrawer, true);
}

PrintJob QueuedPrintJobCoordinator::receiptJob(qint64 orderId, const QString &orderNumber, bool openDrawer,
                                              bool paid) const
{
    PrintJob job;
    job.kind = PrintJobKind::receipt;
    job.orderId = orderId;
    job.orderNumber = orderNumber.trimmed();
    // On a receipt, cashier means that the cash drawer is still owed; settleDrawer clears it once
    // the checkout has opened the drawer.
    job.cashier = openDrawer;
    job.paid = paid;
    job.place = currentPlace();
    // The till that took the sale, which drawerMayOpen compares with the till in use when the
    // receipt finally prints.
    if (openDrawer && m_till)
        job.till = m_till().value_or(QString());
    job.queuedAt = m_setup.now();
    return job;
}

QCoro::Task<void> QueuedPrintJobCoordinator::queueReceipt(qint64 orderId, QString orderNumber, bool openDrawer,
                                                          bool paid)
{
    if (m_disposed)
        co_return;
    // With receipts off, a drawer the sale owes is still kept: the job then
    // only opens it.
    if (PosChannelPrintPolicy::resolve().printsNothing() && !openDrawer) {
        qInfo().noquote() << "[PRINT] skip receipt — customer and counter receipts are off for POS";
        co_return;
    }
    if (!receiptWanted(orderId, orderNumber))
        co_return;
    PrintJob job = receiptJob(orderId, orderNumber, openDrawer, paid);
    // A bill asked for once the paid receipt is printed, waiting or kept would be a second copy of
    // it.
    if (billOvertaken(job))
        co_return;
    if (paid) {
        // A bill still waiting for the printer would come out after the
        // payment as a second copy of the paid receipt: only the bill goes.
        // One printing now is left to handleFailure.
        const QString billKey = PrintJob::keyFor(PrintJobKind::receipt, orderId, job.orderNumber, 0, job.place);
        // The bill may be kept after a failure or still be waiting; a waiting one, found below,
        // takes precedence.
        std::optional<PrintJob> bill = m_failed.contains(billKey) ? std::optional<PrintJob>(m_failed.value(billKey))
                                                                  : std::nullopt;
        for (const PrintJob &waiting : m_queue)
            if (waiting.key() == billKey)
                bill = waiting;
        if (bill && !m_done.contains(billKey)) {
            // dropOvertakenBill passes an owed drawer on to a paid receipt that is queued or kept.
            // This one is neither yet, so it takes over the drawer and the till here.
            job.cashier = job.cashier || bill->cashier;
            if (job.till.isEmpty())
                job.till = bill->till;
            dropOvertakenBill(*bill);
        }
    }
    co_await queue(job);
}

QCoro::Task<void> QueuedPrintJobCoordinator::enqueueCashReceipt(qint64 orderId, QString orderNumber, bool paid,
                                                               std::function<QCoro::Task<bool>()> kick)
{
    // A closed queue keeps no receipt, but the customer's change still needs the drawer.
    if (m_disposed) {
        co_await kick();
        co_return;
    }
    QPointer<QueuedPrintJobCoordinator> self(this);
    // Made with the same arguments as the job queued below, so the kick and the receipt meet under
    // one key.
    const QString key = receiptJob(orderId, orderNumber, true, paid).key();
    // Registered before the receipt is queued: printing may start at once, and
    // drawerOpenedAtCheckout has to find this kick to wait for it.
    const auto kicking = std::make_shared<PosTimeLimitSignal>();
    m_kicks.insert(key, kicking);
    // Kept owing the drawer before the kick: a restart meanwhile, or a kick
    // that fails, still opens it once.
    co_await queueReceipt(orderId, orderNumber, true, paid);
    bool opened = false;
    try {
        opened = co_await kick();
    } catch (const std::exception &error) {
        qInfo().noquote() << "[DRAWER] cash drawer not opened:" << error.what();
    } catch (...) {
    }
    if (self) {
        // A later call for the same receipt may have put its own signal here; that one must stay.
        if (m_kicks.value(key) == kicking)
            m_kicks.remove(key);
        // Done before settle below: a waiting print job reads the mark as soon as it wakes, and
        // would open the drawer a second time without it.
        if (opened)
            settleDrawer(key);
    }
    // Settled even when the coordinator is gone, so that a coroutine waiting for the kick can
    // resume and end.
    kicking->settle();
}

// The checkout opened the drawer. A job that existed for the drawer alone is finished; a receipt
// stays but owes the drawer no more.
void QueuedPrintJobCoordinator::settleDrawer(const QString &key)
{
    const auto isIt = [&key](const PrintJob &job) { return job.key() == key; };
    const auto waiting = std::find_if(m_queue.begin(), m_queue.end(), isIt);
    const bool failed = m_failed.contains(key);
    // An empty job stands for "neither waiting nor kept"; the key comparison below then fails.
    const PrintJob job = waiting != m_queue.end() ? *waiting : failed ? m_failed.value(key) : PrintJob();
    if (job.key() == key && isDrawerOnly(job)) {
        // Nothing else to print for it.
        std::erase_if(m_queue, isIt);
        settleUnprinted(key);
        stopWatchWhenNothingFailed();
        emit changed();
        return;
    }
    // Being printed now: told when it comes to the drawer.
    m_drawerOpened.insert(key);
    if (waiting != m_queue.end()) {
        waiting->cashier = false;
        // The stored row changes too, so a restart does not bring the drawer debt back.
        QCoro::Task<void> storing = PendingPrintJobStore::upsert(waiting->toPending(QStringLiteral("pending")));
        Q_UNUSED(storing);
    }
    if (failed)
        m_failed[key].cashier = false;
}

// Waits for a checkout kick still under way, then tells whether it opened the drawer. The answer
// uses the mark up: the next call for the same key gets false.
QCoro::Task<bool> QueuedPrintJobCoordinator::drawerOpenedAtCheckout(QString key)
{
    QPointer<QueuedPrintJobCoordinator> self(this);
    // An own reference, because enqueueCashReceipt removes the signal from m_kicks before it
    // settles it.
    const std::shared_ptr<PosTimeLimitSignal> kicking = m_kicks.value(key);
    // A signal already settled does not fire again, so waiting for it would not end.
    if (kicking && !kicking->settled)
        co_await qCoro(kicking.get(), &PosTimeLimitSignal::finished);
    // Throwing instead of answering false keeps a closed queue from opening the drawer.
    if (!self || m_disposed)
        throw PosStateError(QStringLiteral("Print queue closed."));
    co_return m_drawerOpened.remove(key);
}

// Takes in a job whose key is not known yet. Retries have to remove theirs from m_failed first, or
// they are refused here as kept already.
QCoro::Task<void> QueuedPrintJobCoordinator::queue(PrintJob job, bool append)
{
    const QString key = job.key();
    if (m_done.contains(key) || m_queuedKeys.contains(key) || m_failed.contains(key)) {
        // Never dropped unsaid: a mark that should not hold shows here.
        const char *why = m_done.contains(key) ? "printed here before" : m_failed.contains(key) ? "kept already" : "queued already";
        qInfo().noquote() << "[PRINT] not queued again:" << printJobKindName(job.kind) << job.orderNumber << why
                          << "(" + key + ")";
        co_return;
    }
    // Reserved before the first suspension, so a second request for the same slip during the store
    // write is refused.
    m_queuedKeys.insert(key);
    // The same job's key without server and branch; restore uses it to recognise rows stored in
    // that form.
    PrintJob oldForm = job;
    oldForm.place.clear();
    m_oldFormKeys.insert(oldForm.key());
    // With K for kitchen tickets and R for receipts, K2 added to K1, R1, R2 gives K1, K2, R1, R2.
    // Retries append instead, to keep the order they were sorted in.
    if (job.kind == PrintJobKind::kot && !append) {
        // Ahead of the waiting receipts, behind the tickets queued before it.
        const auto firstOther = std::find_if(m_queue.begin(), m_queue.end(),
                                             [](const PrintJob &waiting) { return waiting.kind != PrintJobKind::kot; });
        m_queue.insert(firstOther, job);
    } else {
        m_queue.push_back(job);
    }
    QPointer<QueuedPrintJobCoordinator> self(this);
    const PendingPrintJob row = job.toPending(QStringLiteral("pending"));
    // Stored before this call starts a drain, so a restart while the slip prints still finds the
    // job.
    co_await PendingPrintJobStore::upsert(row);
    // Closed meanwhile: the row stays stored for the next run.
    if (!self || m_disposed)
        co_return;
    startDrain();
}

// One drain at a time keeps slips from mixing. During a cooldown nothing starts, as the timer
// calls this again when it ends.
void QueuedPrintJobCoordinator::startDrain()
{
    if (m_disposed || m_draining || m_coolDown.isActive())
        return;
    QCoro::Task<void> draining = drain();
    Q_UNUSED(draining);
}

// Takes jobs off the front until the queue is empty, the server needs rest or the coordinator
// closes. A failed job does not stop the loop, and each resumption tests self before it touches a
// member.
QCoro::Task<void> QueuedPrintJobCoordinator::drain()
{
    QPointer<QueuedPrintJobCoordinator> self(this);
    m_draining = true;
    // Jobs that have already let the kept ones go ahead. Without it, a kept job that fails again
    // would be pulled ahead of the same job without end.
    QSet<QString> pulledAhead;
    try {
        while (!m_queue.empty() && !m_disposed) {
            if (restingFromServer()) {
                startCoolDown();
                break;
            }
            // The front has changed, so the loop looks again from the top.
            if (requeueKeptAheadOfNext(pulledAhead))
                continue;
            const PrintJob job = m_queue.front();
            m_queue.pop_front();
            const QString key = job.key();
            std::exception_ptr failure;
            // onHandedOver files a copy the print queue keeps under this key, as the queue itself
            // knows nothing of jobs.
            m_printingKey = key;
            try {
                co_await printJob(job);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!self)
                co_return;
            m_printingKey.clear();
            if (!failure) {
                // Only the record goes: the job is done, so there is no copy left to follow.
                forgetHeldCopy(key);
                m_drawerOpened.remove(key);
                // Marked before the store write suspends, so the same slip cannot be queued again
                // in between.
                rememberDone(key);
                dropFailed(key);
                m_pendingKotFailures.removeIf([&](const PrintJobFailure &f) { return f.jobKey == key; });
                co_await PendingPrintJobStore::markDone(key);
                if (!self)
                    co_return;
                stopWatchWhenNothingFailed();
                emit jobSettled(key, true);
                emit changed();
            } else {
                co_await handleFailure(job, failure);
                if (!self)
                    co_return;
            }
            // handleFailure puts a job back at the front during a server cooldown; its key then
            // has to stay reserved.
            const bool stillQueued =
                std::any_of(m_queue.begin(), m_queue.end(), [&](const PrintJob &j) { return j.key() == key; });
            if (!stillQueued) {
                // From here the done mark or the entry in m_failed keeps a second job of this key
                // out.
                m_queuedKeys.remove(key);
                // Out of the queue without printing: whoever waits for it hears so.
                if (failure)
                    emit changed();
            }
            if (m_coolDown.isActive())
                break;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] drain stopped:" << error.what();
    } catch (...) {
        qWarning().noquote() << "[PRINT] drain stopped";
    }
    if (!self)
        co_return;
    m_draining = false;
    // Jobs may have come in after the loop ended, or an error ended it early; startDrain refused
    // them while m_draining was set.
    if (!m_disposed && !m_queue.empty() && !m_coolDown.isActive())
        startDrain();
}

// Prints one job and returns when nothing of it is left to do; a throw tells drain that it is not
// done. For a receipt the paper comes first and the drawer second, and drawer errors after the
// paper do not fail the job.
QCoro::Task<void> QueuedPrintJobCoordinator::printJob(PrintJob job)
{
    if (job.kind == PrintJobKind::kot) {
        co_await printKot(job);
        co_return;
    }
    const std::optional<PosSession> session = m_session ? m_session() : std::nullopt;
    const std::optional<QString> serverUrl = m_serverUrl ? m_serverUrl() : std::nullopt;
    // An offline receipt prints from local data and can do without a server address, but not
    // without a session.
    if (!session || (!serverUrl && job.localUuid.isEmpty()))
        throw PosStateError(notSignedIn);
    // Before the drawer and the paper, so a printer known to be out of order costs no attempt.
    checkHealthGate(job);
    if (isDrawerOnly(job)) {
        // A failed kick keeps the job until the printer answers.
        const bool openedAtCheckout = co_await drawerOpenedAtCheckout(job.key());
        if (!openedAtCheckout && m_setup.openDrawer)
            co_await m_setup.openDrawer();
        co_return;
    }
    // The print queue got the held copy out first: only the drawer is left.
    const bool printedAlready = co_await printedByPrintQueue(job);
    // Skipped when the held copy came out; the mark and the drawer below are still due.
    if (!printedAlready) {
        if (!job.localUuid.isEmpty())
            co_await m_setup.printOfflineReceipt(job.localUuid, *session);
        else if (job.orderId > 0)
            co_await m_setup.printReceipt(job.orderId, *session);
        else
            co_await m_setup.printReceiptByNumber(job.orderNumber, *session);
    }
    if (!job.localUuid.isEmpty()) {
        // The sale marked printed, and a cash sale's kick at its own till.
        if (!m_setup.offlineReceiptOut)
            co_return;
        // Asked quietly, since it is not known yet whether this is a cash sale; a dropped kick is
        // logged further down only if it is.
        if (drawerMayOpen(job, true)) {
            co_await m_setup.offlineReceiptOut(job.localUuid, *session);
            co_return;
        }
        QPointer<QueuedPrintJobCoordinator> self(this);
        // Another till is in use now: the sale is marked printed as usual, but without
        // offlineReceiptOut, which would also open the drawer.
        const std::optional<PendingOrder> sale = co_await PendingOrderStore::getByUuid(job.localUuid);
        co_await PendingOrderStore::markPrinted(job.localUuid);
        if (self && sale && isCashSale(*sale))
            drawerMayOpen(job);
        co_return;
    }
    // drawerMayOpen comes last because it logs a dropped kick, which is meaningful only when a
    // drawer is owed.
    if (!job.cashier || !m_setup.openDrawer || !drawerMayOpen(job))
        co_return;
    // Asked after the receipt is out, so the paper does not wait for a checkout kick that is still
    // running.
    const bool openedAtCheckout = co_await drawerOpenedAtCheckout(job.key());
    if (openedAtCheckout)
        co_return;
    // The receipt is out: a drawer that does not open must not print it again.
    try {
        co_await m_setup.openDrawer();
    } catch (const std::exception &error) {
        qInfo().noquote() << "[PRINT] cash drawer not opened:" << error.what();
    }
}

// Prints one kitchen ticket, or what is left of it. Reasons not to print are tested from the
// cheapest to the dearest: the switch, the session, the printer's health, the server and last the
// print queue's copy.
QCoro::Task<void> QueuedPrintJobCoordinator::printKot(PrintJob job)
{
    // Off means no kitchen ticket prints here by itself, one kept from
    // before included (restored after a restart, or retried).
    if (job.localUuid.isEmpty() && m_setup.kitchenTicketsOn && !m_setup.kitchenTicketsOn())
        throw PrintSkipped(QStringLiteral("Auto-print KOT is off on this device."));
    const std::optional<PosSession> session = m_session ? m_session() : std::nullopt;
    if (!session)
        throw PosStateError(notSignedIn);
    checkHealthGate(job);
    QPointer<QueuedPrintJobCoordinator> self(this);
    if (job.kept && m_setup.kitchenHasTicket) {
        // Kept while this device had no printer, or while it failed: another
        // device may have printed it meanwhile, and a second ticket has the
        // food made twice.
        const std::optional<QString> reason = co_await m_setup.kitchenHasTicket(job, *session);
        // A throw and not a return: returning would make drain mark the ticket as printed.
        if (!self || m_disposed)
            throw PosStateError(QStringLiteral("Print queue closed."));
        if (reason)
            throw PrintSkipped(QStringLiteral("The kitchen needs it no more: ") + *reason);
    }
    const QString key = job.key();
    const bool printedAlready = co_await printedByPrintQueue(job);
    if (printedAlready) {
        // The held copy is the slip after those out: the rest of the ticket goes.
        if (!m_kotSlipsOut.contains(key))
            co_return;
        // With 1 of 3 slips out, the printed copy makes it 2 and printing goes on with the third;
        // with 2 of 3 the ticket is complete. No record means that the copy was the whole ticket.
        const QPair<int, int> got = m_kotSlipsOut.value(key);
        noteKotSlipsOut(key, got.first + 1, got.second);
        if (got.first + 1 >= got.second)
            co_return;
    }
    if (!job.localUuid.isEmpty()) {
        // From local data: nothing on the server to wait for.
        co_await m_setup.printOfflineKot(job.localUuid, *session);
        co_return;
    }
    // An order without a number is asked for by its id.
    const QString number = job.orderNumber.isEmpty() ? QString::number(job.orderId) : job.orderNumber;
    // A ticket without a round (a checkout's, or a first round's restored
    // from its row) shares the first round's key while later rounds print
    // under their own: it may hold the first round's lines only.
    const qint64 round = std::max<qint64>(1, job.kotRound);
    std::exception_ptr last;
    // Each entry is the pause before one try; 0 tries at once. Further tries are for tickets the
    // server does not have ready yet, while other errors leave the loop at once.
    for (const std::chrono::milliseconds delay : m_setup.kotTryDelays) {
        if (delay.count() > 0) {
            co_await QCoro::sleepFor(delay);
            if (!self || m_disposed)
                throw PosStateError(QStringLiteral("Print queue closed."));
        }
        KotSlipsResume resume;
        // A ticket without a record gives 0 and 0 and starts at its first slip. After each report
        // the record is saved, so the next try, even after a restart, goes on behind the slips
        // already out.
        resume.from = m_kotSlipsOut.value(key).first;
        resume.total = m_kotSlipsOut.value(key).second;
        resume.progress = [self, key](int out, int total) {
            if (self)
                self->noteKotSlipsOut(key, out, total);
        };
        try {
            co_await m_setup.printKot(number, round, job.orderId, *session, std::move(resume));
            co_return;
        } catch (...) {
            last = std::current_exception();
        }
        // The coordinator is gone, so neither another try nor its setup can be used.
        if (!self)
            std::rethrow_exception(last);
        if (isPrintingDisabled(last) || !isKotRetryable(last))
            std::rethrow_exception(last);
    }
    // All tries are used up: the last error stands for them.
    if (last)
        std::rethrow_exception(last);
}

// Throws when the last known health makes a print pointless, with the error that the staff should
// see; returning means go ahead. It reads the stored health and asks the printer nothing.
void QueuedPrintJobCoordinator::checkHealthGate(const PrintJob &job) const
{
    // Retries carry skipHealthGate because the attempt itself is the test, and before the first
    // check there is no health to judge by.
    if (job.skipHealthGate || !m_status || !m_status->hasChecked())
        return;
    const PrinterHealth health = m_status->health();
    if (health.state == PrinterHealthState::unsupported)
        throw PrintSkipped(notSupported);
    // A print queue takes jobs whatever its printer does, and says at once
    // when it will not; one that holds jobs would hold this one too.
    const bool usb = health.config && health.config->connection == PosPrinterConnection::usb;
    const bool queueHolds = health.issues.contains(QStringLiteral("held"));
    // A usb printer with paper_out alone passes, because its print queue takes the job; the same
    // printer with "held" goes on to the throw below.
    if (!health.blocksPrinting() || (usb && !queueHolds))
        return;
    // A type of its own carries the kind of refusal, which the plain state errors below cannot.
    if (queueHolds)
        throw PrintQueueRefusedError(health.message.value_or(PrinterHealth::messageForIssues(health.issues)),
                                     PrintQueueRefusal::held);
    if (health.issues.contains(QStringLiteral("paper_out")))
        throw PosStateError(health.message.value_or(paperOutMessage));
    if (health.state == PrinterHealthState::none)
        throw PosStateError(thermalPrinterMissingMessage());
    // A Bluetooth printer that merely failed its check is tried all the same; the cases tested
    // above still stop it.
    if (health.config && health.config->connection == PosPrinterConnection::bluetooth)
        return;
    throw PosStateError(health.message.value_or(disconnectedMessage));
}

// The same rules as a yes or no, for deciding about a job without failing it.
bool QueuedPrintJobCoordinator::passesHealthGate(const PrintJob &job) const
{
    try {
        checkHealthGate(job);
        return true;
    } catch (...) {
        return false;
    }
}

// Takes back the copy that the print queue kept of an earlier attempt. True means that it had
// already come out, so printing the job again would double the slip.
QCoro::Task<bool> QueuedPrintJobCoordinator::printedByPrintQueue(PrintJob job)
{
    const QString key = job.key();
    if (!m_heldCopies.contains(key))
        co_return false;
    const PrintQueueJob copy = m_heldCopies.value(key);
    QPointer<QueuedPrintJobCoordinator> self(this);
    // Without a way to withdraw, the copy counts as not printed and the job prints anew.
    PrintQueueWithdrawal outcome = PrintQueueWithdrawal::withdrawn;
    // A failure leaves the copy kept: the job fails again and waits.
    if (m_setup.withdrawHeldCopy)
        outcome = co_await m_setup.withdrawHeldCopy(copy);
    if (!self)
        co_return false;
    // Forgotten only after the withdrawal has answered, so an error above leaves the copy on
    // record for the next attempt.
    forgetHeldCopy(key);
    if (outcome == PrintQueueWithdrawal::printed)
        qInfo().noquote() << "[PRINT] " + printJobKindName(job.kind) + u' ' + job.orderNumber
                                 + " printed by the print queue from its held copy";
    co_return outcome == PrintQueueWithdrawal::printed;
}

void QueuedPrintJobCoordinator::keepHeldCopy(const QString &key, const PrintQueueJob &copy)
{
    // A missing key also gives a value, the default one, so contains has to confirm the match. An
    // unchanged copy is not written again.
    if (m_heldCopies.value(key) == copy && m_heldCopies.contains(key))
        return;
    m_heldCopies.insert(key, copy);
    if (m_setup.saveHeldCopies)
        m_setup.saveHeldCopies(m_heldCopies);
}

void QueuedPrintJobCoordinator::forgetHeldCopy(const QString &key)
{
    if (m_heldCopies.remove(key) > 0 && m_setup.saveHeldCopies)
        m_setup.saveHeldCopies(m_heldCopies);
}

void QueuedPrintJobCoordinator::noteKotSlipsOut(const QString &key, int out, int total)
{
    const QPair<int, int> got{out, total};
    // Progress that repeats the last count causes no write to the preferences.
    if (m_kotSlipsOut.contains(key) && m_kotSlipsOut.value(key) == got)
        return;
    m_kotSlipsOut.insert(key, got);
    if (m_setup.saveKotSlipsOut)
        m_setup.saveKotSlipsOut(m_kotSlipsOut);
}

void QueuedPrintJobCoordinator::forgetKotSlipsOut(const QString &key)
{
    if (m_kotSlipsOut.remove(key) > 0 && m_setup.saveKotSlipsOut)
        m_setup.saveKotSlipsOut(m_kotSlipsOut);
}

void QueuedPrintJobCoordinator::withdrawHeldCopyQuietly(const QString &key)
{
    if (!m_heldCopies.contains(key))
        return;
    const PrintQueueJob copy = m_heldCopies.value(key);
    // Forgotten before the withdrawal starts, as that runs on its own and nobody reads its result:
    // the job is settled either way.
    forgetHeldCopy(key);
    withdrawQuietly(copy);
}

// Called when the print queue accepts a job. A copy to keep belongs to the job being printed; any
// other is recorded as loose, so the next start can take it back.
void QueuedPrintJobCoordinator::onHandedOver(const PrintQueueJob &copy, PrintQueueCopy fate)
{
    if (m_disposed)
        return;
    // Only this queue keeps copies, one job at a time: a kept copy is the
    // job's being printed.
    if (fate == PrintQueueCopy::keep) {
        // Without a job being printed there is no key to file the copy under.
        if (!m_printingKey.isEmpty())
            keepHeldCopy(m_printingKey, copy);
        return;
    }
    m_looseCopies.append(copy);
    saveLooseCopies();
}

void QueuedPrintJobCoordinator::onHandOverSettled(const PrintQueueJob &copy)
{
    // Written only when the copy was in the list; most settled copies of kept jobs are not.
    if (m_looseCopies.removeAll(copy) > 0)
        saveLooseCopies();
    // Printed or gone: a copy no longer to follow, nor to count as printed.
    const QStringList keys = m_heldCopies.keys();
    // Walks a copy of the keys, because forgetHeldCopy changes the hash.
    for (const QString &key : keys)
        if (m_heldCopies.value(key) == copy)
            forgetHeldCopy(key);
}

void QueuedPrintJobCoordinator::saveLooseCopies()
{
    if (m_setup.saveLooseCopies)
        m_setup.saveLooseCopies(m_looseCopies);
}

// Starts taking a copy back without making the caller wait; a failure is logged at most, as there
// is no job left to fail.
void QueuedPrintJobCoordinator::withdrawQuietly(const PrintQueueJob &copy)
{
    if (!m_setup.withdrawHeldCopy)
        return;
    // The function and the copy are passed as parameters, so the coroutine owns them and can
    // finish after the coordinator is gone.
    [](std::function<QCoro::Task<PrintQueueWithdrawal>(PrintQueueJob)> withdraw,
       PrintQueueJob held) -> QCoro::Task<void> {
        try {
            co_await withdraw(held);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[PRINT] held copy" << held.id << "of" << held.queue
                                 << "not taken back:" << error.what();
        } catch (...) {
        }
    }(m_setup.withdrawHeldCopy, copy);
}

// The failed jobs that may go out by themselves, in retry order. Jobs with writeFailure wait for
// retryJob.
QList<PrintJob> QueuedPrintJobCoordinator::keptToRetry() const
{
    QList<PrintJob> kept;
    for (const QString &key : m_failedOrder) {
        const PrintJob &job = m_failed[key];
        if (!job.writeFailure && !m_done.contains(key) && !m_queuedKeys.contains(key) && !billOvertaken(job))
            kept << job;
    }
    return printJobsInRetryOrder(kept);
}

// No value, 0 or less means that the server may be asked again.
bool QueuedPrintJobCoordinator::restingFromServer() const
{
    const std::optional<std::chrono::milliseconds> rest = m_setup.rateLimitRemaining();
    return rest && rest->count() > 0;
}

bool QueuedPrintJobCoordinator::requeueKeptAheadOfNext(QSet<QString> &pulledAhead)
{
    // Kept jobs go before a newer one that is about to print, once for it:
    // the kitchen gets its orders in the order they came.
    const PrintJob &next = m_queue.front();
    // A retried job pulls nothing ahead of itself, and while the printer would refuse this job the
    // kept ones would only fail again.
    if (next.skipHealthGate || pulledAhead.contains(next.key()) || !passesHealthGate(next))
        return false;
    // Noted before the call below, which puts jobs in front of the one that next refers to.
    pulledAhead.insert(next.key());
    return requeueKeptAhead();
}

// Moves all jobs fit for a retry to the front and tells whether there were any, so that drain
// looks at the new front.
bool QueuedPrintJobCoordinator::requeueKeptAhead()
{
    if (restingFromServer())
        return false;
    const QList<PrintJob> kept = keptToRetry();
    // Taken from the last to the first because each goes to the front: with A and B kept before C,
    // B goes in first and then A, which gives A, B, C.
    for (auto it = kept.crbegin(); it != kept.crend(); ++it) {
        PrintJob job = *it;
        const QString key = job.key();
        dropFailed(key);
        // The job about to print has just passed the health check, so these need no second one.
        // kept makes printKot ask whether the kitchen has the ticket by now.
        job.skipHealthGate = true;
        job.kept = true;
        m_queuedKeys.insert(key);
        m_queue.push_front(job);
        // Not awaited: the queue in memory decides what prints, and the row only has to be there
        // for a restart.
        QCoro::Task<void> storing = PendingPrintJobStore::upsert(job.toPending(QStringLiteral("pending")));
        Q_UNUSED(storing);
    }
    return !kept.isEmpty();
}

// Decides what becomes of a job that did not print, first match wins: wait for the server, drop it
// as not wanted, drop it as printed by hand, drop it as an overtaken bill, or keep it for a retry.
// The order matters, as only the last case marks the printer and tells the staff.
QCoro::Task<void> QueuedPrintJobCoordinator::handleFailure(PrintJob job, std::exception_ptr error)
{
    QPointer<QueuedPrintJobCoordinator> self(this);
    const QString key = job.key();
    // Recorded before any decision, so the branches that drop the job can also take its copy back.
    const std::optional<PrintQueueJob> copy = heldPrintQueueCopy(error);
    if (copy)
        keepHeldCopy(key, *copy);
    const QString text = printingFailureText(error);
    const QString lower = text.toLower();
    if (isRateLimit(error, lower)) {
        try {
            // An error known as a rate limit by its text alone may be of another type; it has no
            // details for PosApi and goes on to the default cooldown.
            std::rethrow_exception(error);
        } catch (const PosApiException &failure) {
            PosApi::noteIfRateLimited(failure);
        } catch (...) {
        }
        // Back at the front and not in m_failed: it is still queued, keeps its turn, and the staff
        // is not told.
        m_queue.push_front(job);
        startCoolDown();
        qInfo().noquote() << "[PRINT] waiting for server cooldown: " + job.orderNumber;
        co_return;
    }
    if (isPrintingDisabled(error)) {
        withdrawHeldCopyQuietly(key);
        // Marked done although it did not print, so the same slip is not offered again; jobSettled
        // says false for the same reason.
        rememberDone(key);
        dropFailed(key);
        qInfo().noquote() << "[PRINT] skipped " + printJobKindName(job.kind) + u' ' + job.orderNumber + u' ' + text;
        co_await PendingPrintJobStore::markDone(key);
        if (self) {
            stopWatchWhenNothingFailed();
            emit jobSettled(key, false);
        }
        co_return;
    }
    if (m_done.contains(key)) {
        // Printed by hand meanwhile: the print queue's copy must not follow.
        withdrawHeldCopyQuietly(key);
        dropFailed(key);
        co_await PendingPrintJobStore::markDone(key);
        if (self)
            stopWatchWhenNothingFailed();
        co_return;
    }
    if (billOvertaken(job)) {
        dropOvertakenBill(job);
        co_return;
    }
    // A job with this flag is left out of automatic retries until retryJob clears it.
    job.writeFailure = staysFailedText(lower);
    // The pass was for the attempt just made; the stored job starts from the normal rule again.
    job.skipHealthGate = false;
    // The checkout opened the drawer while this receipt was printing, so the kept job must not
    // open it again.
    if (m_drawerOpened.remove(key))
        job.cashier = false;
    // Appended once, so a job that fails repeatedly keeps its place among the failed ones.
    if (!m_failed.contains(key))
        m_failedOrder.append(key);
    m_failed.insert(key, job);
    const bool paperOut = PrinterHealth::issuesFromErrorMessage(text).contains(QStringLiteral("paper_out"));
    const PendingPrintJob row = job.toPending(QStringLiteral("failed"), text, paperOut);
    co_await PendingPrintJobStore::upsert(row);
    if (!self || m_disposed)
        co_return;
    m_healthWatch.start();
    // An error of the server, the session or the ticket itself says nothing about the printer, and
    // marking it unreachable would block good jobs.
    if (m_status && !isServerClientFailure(error) && !isUnprintableKotText(lower))
        m_status->markUnreachable(error);
    qWarning().noquote() << "[PRINT] failed " + printJobKindName(job.kind) + u' ' + job.orderNumber + u' ' + text;
    if (offeredToStaff(job) && !isKotNotReady(error)) {
        PrintJobFailure failure;
        failure.kind = job.kind;
        failure.orderNumber = job.orderNumber;
        failure.kotRound = job.kotRound;
        failure.paperOut = paperOut;
        failure.error = error;
        failure.jobKey = key;
        offerFailure(failure);
    }
    emit changed();
}

// Keeps one open failure per job, the latest, for screens that ask later; after closing it is
// still kept but no longer announced.
void QueuedPrintJobCoordinator::offerFailure(const PrintJobFailure &failure)
{
    m_pendingKotFailures.removeIf([&](const PrintJobFailure &f) { return f.jobKey == failure.jobKey; });
    m_pendingKotFailures.append(failure);
    if (!m_disposed)
        emit failed(failure);
}

void QueuedPrintJobCoordinator::startCoolDown()
{
    m_coolDown.stop();
    const std::optional<std::chrono::milliseconds> rest = m_setup.rateLimitRemaining();
    // The server's remaining rest, or the default when none is known, plus a margin: 20 s left and
    // a margin of 1 s wait 21 s.
    const std::chrono::milliseconds wait = (rest && rest->count() > 0 ? *rest : m_setup.defaultCoolDown)
        + m_setup.coolDownMargin;
    m_coolDown.start(wait);
}

// Runs on each tick of the watch while jobs are kept. It asks for a fresh check and acts on the
// health known at that moment.
void QueuedPrintJobCoordinator::onHealthWatch()
{
    if (m_disposed)
        return;
    if (!m_status)
        return;
    // Without a Bluetooth scan and not awaited; a result that comes later is picked up by a
    // following tick.
    QCoro::Task<void> refreshing = m_status->refresh(false);
    Q_UNUSED(refreshing);
    if (!m_status || !m_status->hasChecked())
        return;
    const PrinterHealth health = m_status->health();
    onHealthChanged(health);
    // A job can fail while the printer is well, and then no change of health would wake it; so
    // each tick retries as long as nothing blocks. A retry already started above is joined, not
    // doubled.
    if (!m_failed.isEmpty() && !m_draining && !health.blocksPrinting()) {
        QCoro::Task<void> retrying = retryFailed();
        Q_UNUSED(retrying);
    }
}

// Retries the kept jobs when the printer goes from blocked to printing, not on each report of a
// good state.
void QueuedPrintJobCoordinator::onHealthChanged(const PrinterHealth &health)
{
    if (m_disposed)
        return;
    // No earlier report counts as blocked, so jobs restored at start go out with the first good
    // health.
    const bool blockedBefore = !m_lastState || *m_lastState == PrinterHealthState::error
        || *m_lastState == PrinterHealthState::none || *m_lastState == PrinterHealthState::notPrintable
        || PrinterHealth::holdsBlockingIssue(m_lastIssues);
    m_lastState = health.state;
    m_lastIssues = health.issues;
    if (blockedBefore && health.printsAgain() && !m_failed.isEmpty()) {
        QCoro::Task<void> retrying = retryFailed();
        Q_UNUSED(retrying);
    }
}

// One retry at a time; a caller that comes during it waits for its end instead of starting
// another.
QCoro::Task<void> QueuedPrintJobCoordinator::retryFailed()
{
    if (m_disposed)
        co_return;
    if (m_retry) {
        // An own reference keeps the signal alive while this coroutine waits, although the first
        // caller clears m_retry.
        const std::shared_ptr<PosTimeLimitSignal> running = m_retry;
        if (!running->settled)
            co_await qCoro(running.get(), &PosTimeLimitSignal::finished);
        co_return;
    }
    QPointer<QueuedPrintJobCoordinator> self(this);
    const auto running = std::make_shared<PosTimeLimitSignal>();
    m_retry = running;
    try {
        co_await runRetry();
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] retry failed:" << error.what();
    }
    // Comes before the test of self, so waiting callers are released in any case.
    running->settle();
    if (self && m_retry == running)
        m_retry.reset();
}

// Asked for by a person, so a job held back by writeFailure is let in again; the other jobs fit
// for a retry go out along with it.
QCoro::Task<void> QueuedPrintJobCoordinator::retryJob(QString jobKey)
{
    if (m_failed.contains(jobKey))
        m_failed[jobKey].writeFailure = false;
    co_await retryFailed();
}

// Queues the kept jobs again; printing itself is drain's work, so the end of this call does not
// mean that they have printed.
QCoro::Task<void> QueuedPrintJobCoordinator::runRetry()
{
    const std::optional<std::chrono::milliseconds> rest = m_setup.rateLimitRemaining();
    if ((rest && rest->count() > 0) || m_failed.isEmpty())
        co_return;
    // Signed out (jobs restored at the sign-in screen): a try could only fail
    // with "Not signed in.", mark a good printer unreachable and raise a
    // failure dialog on every health check. The watch tries again later.
    const std::optional<PosSession> session = m_session ? m_session() : std::nullopt;
    if (!session)
        co_return;
    // Copies, because the loop below takes jobs out of m_failed and gives control away while it
    // queues them.
    QList<PrintJob> candidates;
    for (const QString &key : std::as_const(m_failedOrder)) {
        const PrintJob &job = m_failed[key];
        if (!job.writeFailure)
            candidates << job;
    }
    QPointer<QueuedPrintJobCoordinator> self(this);
    for (PrintJob job : printJobsInRetryOrder(candidates)) {
        const QString key = job.key();
        const bool done = m_done.contains(key);
        if (done) {
            dropFailed(key);
            continue;
        }
        if (billOvertaken(job)) {
            dropOvertakenBill(job);
            continue;
        }
        // Waiting or printing already; a second entry would print it twice.
        if (m_queuedKeys.contains(key))
            continue;
        // Has to come before queue, which refuses a key that is still in m_failed.
        dropFailed(key);
        // The stored health may be the very failure that kept the job, so the attempt itself has
        // to show whether the printer is back.
        job.skipHealthGate = true;
        job.kept = true;
        co_await queue(job, true);
        if (!self || m_disposed)
            co_return;
    }
}

void QueuedPrintJobCoordinator::completeHandPrinted(PrintJobKind kind, QString orderNumber)
{
    completeHandPrinted(kind, orderNumber, 0);
}

void QueuedPrintJobCoordinator::completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId)
{
    completeHandPrinted(kind, orderNumber, orderId, false);
}

void QueuedPrintJobCoordinator::completeHandPrintedReceipt(QString orderNumber, bool paid)
{
    completeHandPrinted(PrintJobKind::receipt, orderNumber, 0, paid);
}

void QueuedPrintJobCoordinator::completeHandPrintedReceipt(QString orderNumber, bool paid, qint64 orderId)
{
    completeHandPrinted(PrintJobKind::receipt, orderNumber, orderId, paid);
}

// Closes the jobs here for an order whose slip was printed by hand, whatever form their keys have,
// and opens a drawer that one of them still owed. With neither a number nor an id there is no
// order to look for.
void QueuedPrintJobCoordinator::completeHandPrinted(PrintJobKind kind, QString orderNumber, qint64 orderId,
                                                    bool paidReceipt)
{
    const QString number = orderNumber.trimmed();
    if (number.isEmpty() && orderId <= 0)
        return;
    // Jobs are kept under the order's id on this server and branch (under
    // its number when it had none); jobs stored before that, under its number.
    const QString place = currentPlace();
    // Known by its number only (a scanned slip): the order of the newest job
    // waiting or kept here under that number on this server and branch.
    if (orderId <= 0) {
        const auto sameNumberHere = [&](const PrintJob &job) {
            return job.place == place && job.localUuid.isEmpty() && job.orderId > 0
                   && job.orderNumber.compare(number, Qt::CaseInsensitive) == 0;
        };
        // orderId stays 0 until the first match, which is therefore taken whatever its time; after
        // that only a newer job replaces it.
        QDateTime newest;
        for (const PrintJob &job : m_queue)
            if (sameNumberHere(job) && (orderId <= 0 || job.queuedAt > newest))
                std::tie(orderId, newest) = std::make_pair(job.orderId, job.queuedAt);
        for (const QString &failed : std::as_const(m_failedOrder))
            if (const PrintJob &job = m_failed[failed]; sameNumberHere(job) && (orderId <= 0 || job.queuedAt > newest))
                std::tie(orderId, newest) = std::make_pair(job.orderId, job.queuedAt);
    }
    // With id 42 and number A7 this gives four keys: the id with server and branch, the number
    // with them, the number alone and the id alone. The done marks then hold for each form.
    QStringList orderKeys{PrintJob::keyFor(kind, orderId, number, 0, place)};
    if (!number.isEmpty() && orderId > 0)
        orderKeys << PrintJob::keyFor(kind, 0, number, 0, place);
    if (!number.isEmpty())
        orderKeys << PrintJob::keyFor(kind, 0, number);
    if (orderId > 0)
        orderKeys << PrintJob::keyFor(kind, orderId, QString());
    // A slip printed by hand holds every round of the order the server had:
    // the rounds waiting or failed here are closed with it, and so is the
    // paid receipt waiting or failed (the order was paid when it printed).
    QStringList keys = orderKeys;
    if (kind == PrintJobKind::receipt && paidReceipt)
        keys << PrintJob::paidReceiptKeyFor(orderId, number, place);
    // orderKey leaves the round out, so jobs of later rounds match although their own keys differ.
    const auto sameOrder = [&](const PrintJob &job) { return orderKeys.contains(job.orderKey()); };
    for (const PrintJob &job : m_queue)
        if (sameOrder(job) && !keys.contains(job.key()))
            keys << job.key();
    for (const QString &failed : std::as_const(m_failedOrder))
        if (sameOrder(m_failed.value(failed)) && !keys.contains(failed))
            keys << failed;
    // A cash sale's drawer that waited for its receipt opens with the one
    // printed by hand.
    bool drawerOwed = false;
    const auto owesDrawer = [&](const PrintJob &job) {
        return keys.contains(job.key()) && job.kind == PrintJobKind::receipt && job.cashier && job.localUuid.isEmpty()
               && drawerMayOpen(job);
    };
    // Looked up before the jobs are removed, as the debt is stored in them. Several owing jobs
    // still give a single kick.
    for (const PrintJob &job : m_queue)
        drawerOwed = drawerOwed || owesDrawer(job);
    for (const QString &failed : std::as_const(m_failedOrder))
        drawerOwed = drawerOwed || owesDrawer(m_failed.value(failed));
    // Both erasing and settling are needed: settleUnprinted does not touch m_queue.
    std::erase_if(m_queue, [&](const PrintJob &job) { return keys.contains(job.key()); });
    if (drawerOwed && m_setup.openDrawer && !m_disposed)
        openDrawerQuietly();
    // A job of such a key that is being printed now finds the done mark in handleFailure, should
    // it fail, and is dropped there.
    for (const QString &key : std::as_const(keys))
        settleUnprinted(key);
    stopWatchWhenNothingFailed();
    emit changed();
}

// Closes a key that will not be printed by this queue: its copy, failure, reservation, open notice
// and stored row. The caller takes the job out of m_queue first and afterwards calls
// stopWatchWhenNothingFailed.
void QueuedPrintJobCoordinator::settleUnprinted(const QString &key)
{
    // Printed by hand or no longer wanted: a copy the print queue holds
    // would come out later as a second slip.
    withdrawHeldCopyQuietly(key);
    dropFailed(key);
    // The key stays out of the queue for the rest of the run through the done keys.
    m_queuedKeys.remove(key);
    ackFailure(key);
    rememberDone(key);
    QCoro::Task<void> deleting = PendingPrintJobStore::markDone(key);
    Q_UNUSED(deleting);
    emit jobSettled(key, false);
}

// True for an unpaid bill of a server order once the paid receipt is printed, queued or kept. Paid
// receipts themselves and offline sales are exempt.
bool QueuedPrintJobCoordinator::billOvertaken(const PrintJob &job) const
{
    if (job.kind != PrintJobKind::receipt || job.paid || !job.localUuid.isEmpty())
        return false;
    // The server now renders the order paid: the bill would print as a
    // second paid receipt.
    const QString paidKey = PrintJob::paidReceiptKeyFor(job.orderId, job.orderNumber, job.place);
    return m_done.contains(paidKey) || m_queuedKeys.contains(paidKey) || m_failed.contains(paidKey);
}

// Takes a bill out everywhere after passing its drawer debt to the paid receipt; the debt would be
// lost if the bill were settled first.
void QueuedPrintJobCoordinator::dropOvertakenBill(const PrintJob &bill)
{
    const QString key = bill.key();
    std::erase_if(m_queue, [&](const PrintJob &job) { return job.key() == key; });
    // A drawer the bill owed is owed by the receipt that replaces it.
    const QString paidKey = PrintJob::paidReceiptKeyFor(bill.orderId, bill.orderNumber, bill.place);
    if (bill.cashier) {
        const auto owe = [&](PrintJob &paid) {
            paid.cashier = true;
            // A paid receipt that knows its own till keeps it.
            if (paid.till.isEmpty())
                paid.till = bill.till;
        };
        for (PrintJob &job : m_queue)
            if (job.key() == paidKey)
                owe(job);
        if (m_failed.contains(paidKey))
            owe(m_failed[paidKey]);
    }
    settleUnprinted(key);
    stopWatchWhenNothingFailed();
    emit changed();
}

// Allows a late kick only at the till that took the sale. Without a source of tills there is
// nothing to compare and the drawer may open.
bool QueuedPrintJobCoordinator::drawerMayOpen(const PrintJob &receipt, bool quiet) const
{
    if (!m_till)
        return true;
    const std::optional<QString> now = m_till();
    // A receipt without a till does not match, even if the register has none either.
    if (now && !receipt.till.isEmpty() && *now == receipt.till)
        return true;
    // The caller only wants to know and logs a dropped kick itself, by asking again, if one was
    // due.
    if (quiet)
        return false;
    // Nobody stands at that till for it: a drawer opened now is opened for
    // whoever is near it.
    const QString sale = receipt.till.isEmpty() ? QStringLiteral("an earlier run") : receipt.till;
    qInfo().noquote() << "[PRINT] drawer kick of" << receipt.orderNumber << "dropped: its sale was taken at" << sale
                      << "and this register's till is now" << now.value_or(QStringLiteral("none (signed out)"));
    return false;
}

// Runs apart from the caller, with its own copy of the function; errors are only logged, since the
// slip is already on paper.
void QueuedPrintJobCoordinator::openDrawerQuietly()
{
    [](std::function<QCoro::Task<void>()> open) -> QCoro::Task<void> {
        try {
            co_await open();
        } catch (const std::exception &error) {
            qInfo().noquote() << "[PRINT] cash drawer not opened:" << error.what();
        } catch (...) {
            qInfo().noquote() << "[PRINT] cash drawer not opened";
        }
    }(m_setup.openDrawer);
}

void QueuedPrintJobCoordinator::markKitchenTicketSent(qint64 orderId, QString orderNumber)
{
    if (m_disposed)
        return;
    // Under its number, which the new-order poll uses, and under its id.
    completeHandPrinted(PrintJobKind::kot, orderNumber, orderId);
}

QCoro::Task<void> QueuedPrintJobCoordinator::keepFailedOfflineKot(QString localUuid, QString localNumber,
                                                                  std::exception_ptr error)
{
    co_await keepFailedOfflineJob(PrintJobKind::kot, std::move(localUuid), std::move(localNumber), error);
}

QCoro::Task<void> QueuedPrintJobCoordinator::keepFailedOfflineReceipt(QString localUuid, QString localNumber,
                                                                      std::exception_ptr error)
{
    co_await keepFailedOfflineJob(PrintJobKind::receipt, std::move(localUuid), std::move(localNumber), error);
}

// Takes over an offline slip whose first print was tried outside this queue: the job is built here
// and treated as if drain had just failed to print it.
QCoro::Task<void> QueuedPrintJobCoordinator::keepFailedOfflineJob(PrintJobKind kind, QString localUuid,
                                                                  QString localNumber, std::exception_ptr error)
{
    if (m_disposed || localUuid.trimmed().isEmpty() || !error)
        co_return;
    PrintJob job;
    job.kind = kind;
    job.localUuid = localUuid.trimmed();
    job.orderNumber = localNumber.trimmed();
    job.source = QStringLiteral("pos");
    // A receipt from the checkout may owe the drawer; whether the sale was paid in cash is looked
    // up when it prints.
    job.cashier = true;
    if (kind == PrintJobKind::receipt && m_till)
        job.till = m_till().value_or(QString());
    job.queuedAt = m_setup.now();
    const QString key = job.key();
    // m_failed is not tested, so another failure of a kept slip updates its error and row.
    if (m_done.contains(key) || m_queuedKeys.contains(key))
        co_return;
    try {
        co_await handleFailure(job, error);
    } catch (const std::exception &failure) {
        qWarning().noquote() << "[PRINT] offline" << printJobKindName(kind) << "not kept:" << failure.what();
    }
}

QCoro::Task<void> QueuedPrintJobCoordinator::warmPrinter()
{
    if (m_disposed)
        co_return;
    // Before the first check nothing is known against the printer, so it is warmed up.
    if (m_status && m_status->hasChecked()) {
        const PrinterHealth health = m_status->health();
        if (health.blocksPrinting() || health.state == PrinterHealthState::unsupported)
            co_return;
    }
    try {
        // Started and left to run: the caller does not wait for the printer.
        QCoro::Task<void> warming = m_setup.warmUp();
        Q_UNUSED(warming);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] warm-up failed:" << error.what();
    }
}

// Removes the notice only; the job itself stays in m_failed and is still retried.
void QueuedPrintJobCoordinator::ackFailure(const QString &jobKey)
{
    m_pendingKotFailures.removeIf([&](const PrintJobFailure &f) { return f.jobKey == jobKey; });
}

// Stops the timers; coroutines under way end at their next test of m_disposed. Jobs and rows are
// left as they are, so the next start can restore them.
void QueuedPrintJobCoordinator::dispose()
{
    m_disposed = true;
    m_healthWatch.stop();
    m_coolDown.stop();
}

// The part of a job's key that names server and branch. The address in use now goes before the one
// stored in the session, and branch 0 stands for signed out.
QString QueuedPrintJobCoordinator::currentPlace() const
{
    const std::optional<PosSession> session = m_session ? m_session() : std::nullopt;
    std::optional<QString> server = m_serverUrl ? m_serverUrl() : std::nullopt;
    if (!server && session)
        server = session->serverUrl;
    return PrintJob::placeFor(server.value_or(QString()), session ? session->branchId : 0);
}

void QueuedPrintJobCoordinator::noteServerLastOrderId(qint64 lastOrderId)
{
    if (m_disposed || lastOrderId < 0)
        return;
    // Ids above the server's last one are of orders it no longer has (a
    // server started afresh): their marks would swallow the new orders'.
    const QString place = currentPlace();
    // With 5 as the last id, the mark of order 9 on this server and branch goes and that of order
    // 5 stays. Marks of other places stay as well, and so do keys that name no order id.
    const int forgotten = m_done.forgetIf([&](const QString &key) {
        const std::optional<std::pair<qint64, QString>> order = PrintJob::orderOfKey(key);
        return order && order->second == place && order->first > lastOrderId;
    });
    // Nothing changed, so the preferences are not written again.
    if (forgotten == 0)
        return;
    qInfo().noquote() << "[PRINT] the server's orders end at id" << lastOrderId << "- forgot" << forgotten
                      << "printed marks of orders above it (the server started afresh)";
    if (m_setup.saveDoneKeys)
        m_setup.saveDoneKeys(m_done.keys());
}

// A finished ticket has no slips left to resume, so its count goes with the mark. The marks are
// saved at once, because a slip missing from them could print again after a restart.
void QueuedPrintJobCoordinator::rememberDone(const QString &key)
{
    forgetKotSlipsOut(key);
    m_done.remember(key);
    if (m_setup.saveDoneKeys)
        m_setup.saveDoneKeys(m_done.keys());
}

// Removes a job from the hash and the order list together; retries look up each listed key and
// rely on finding its job.
void QueuedPrintJobCoordinator::dropFailed(const QString &key)
{
    if (m_failed.remove(key) > 0)
        m_failedOrder.removeOne(key);
}

// The watch serves the failed jobs alone; handleFailure and restore start it again when there is
// one.
void QueuedPrintJobCoordinator::stopWatchWhenNothingFailed()
{
    if (m_failed.isEmpty())
        m_healthWatch.stop();
}
