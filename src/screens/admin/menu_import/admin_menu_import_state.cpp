/*
 * Runs a menu import from a chosen, photographed, spoken or fetched menu through upload, status
 * polling and review to publishing, and also exports the menu as a spreadsheet. Most operations go
 * through run(), which admits one at a time and turns failures into m_error. accept() installs a
 * server record as m_record and m_rows and decides whether polling continues; phase, steps,
 * statistics and cards are derived from those. load() has to succeed first, because it supplies
 * the admin session and the server's capabilities. Coroutines check a QPointer and m_disposed
 * after waiting, before they touch members again.
 */
#include "screens/admin/menu_import/admin_menu_import_state.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QJsonArray>
#include <QSaveFile>
#include <QSet>

#include <cmath>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller.h"
#include "services/customer_display/display_tasks.h"
#include "services/menu_import/menu_import_retry_delay.h"
#include "services/pos_api.h"
#include "services/speech/dictation_text.h"
#include "services/pos_user_facing_error.h"
#include "utils/json_utils.h"
#include "utils/menu_import_file_rule.h"
#include "utils/pos_errors.h"

using namespace std::chrono_literals;

namespace {

// A dictated menu is heard with the names the restaurant already has, and its
// prices as people say them in its currency.
DictationContext dictationContextOf(const PosController &pos)
{
    DictationContext context;
    for (const MenuItem &item : pos.flatItems())
        context.menuNames << item.name;
    // Before the register has loaded its bootstrap the currency keeps the context's default.
    if (pos.bootstrap())
        context.currency = pos.bootstrap()->restaurant.defaultCurrency;
    return context;
}

QString k(const char *text)
{
    // Literals are read as UTF-8 because some of them hold characters outside ASCII, such as the
    // middle dot and the long dash.
    return QString::fromUtf8(text);
}

// These lists shape the file dialog. What is really accepted is settled in pickTask from the
// server's accepted_mimes, so adding a type here is not enough to make it importable.
const QStringList menuFileMimes{k("application/pdf"),
                                k("text/csv"),
                                k("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
                                k("image/jpeg"),
                                k("image/png"),
                                k("image/webp"),
                                k("image/gif")};
const QStringList menuFileExtensions{k("pdf"), k("csv"), k("xlsx"), k("jpg"), k("jpeg"), k("png"), k("webp"), k("gif")};
// Used for row pictures and for the photo choice. Narrower than the menu file lists: GIF is left
// out here.
const QStringList pictureMimes{k("image/jpeg"), k("image/png"), k("image/webp")};
const QStringList pictureExtensions{k("jpg"), k("jpeg"), k("png"), k("webp")};

// The columns the row dialog receives and gives back. editTask copies exactly these into the row,
// so a column missing here cannot be edited in the dialog but survives it unchanged.
const QStringList editKeys{k("category_name"),           k("item_name"),
                           k("price"),                   k("item_type"),
                           k("is_available"),            k("item_description"),
                           k("variant_name"),            k("variant_price"),
                           k("modifier_name"),           k("modifier_type"),
                           k("modifier_is_required"),    k("modifier_min_selections"),
                           k("modifier_max_selections"), k("option_name"),
                           k("option_price_adjustment"), k("image_url")};

bool isRemoved(const QJsonObject &row)
{
    // Either marker removes the row, and it must be the JSON value true: the text "true" or the
    // number 1 does not count. toggleRemoved writes both markers together so that they cannot
    // disagree.
    return row.value(u"_delete") == QJsonValue(true) || row.value(u"deleted") == QJsonValue(true);
}

QString textOf(const QJsonValue &value)
{
    return json::textFormOr(value);
}

// The sheet's rows repeat their item's columns: a row with a modifier is one
// of that modifier's options, one with a variant that variant, else the item.
enum class RowKind { item, variant, modifier };

RowKind kindOf(const QJsonObject &row)
{
    // The modifier is tested first, so a row that names both a variant and a modifier is a
    // modifier row. Names of blanks alone count as missing.
    if (!textOf(row.value(u"modifier_name")).trimmed().isEmpty())
        return RowKind::modifier;
    if (!textOf(row.value(u"variant_name")).trimmed().isEmpty())
        return RowKind::variant;
    return RowKind::item;
}

// A modifier written on its own: no item, so no category of its own either.
bool standaloneModifier(const QJsonObject &row)
{
    return kindOf(row) == RowKind::modifier && textOf(row.value(u"item_name")).trimmed().isEmpty();
}

// What a variant or modifier row adds to its item, in a line; empty for an item.
QString rowDetail(const QJsonObject &row)
{
    // A modifier Toppings with option Cheese and adjustment 20 reads "Modifier: Toppings · Cheese
    // +20"; a variant Large priced 250 reads "Variant: Large · 250". Empty parts are left out
    // together with their separators.
    const auto text = [&row](const char *key) { return textOf(row.value(QLatin1String(key))).trimmed(); };
    switch (kindOf(row)) {
    case RowKind::variant:
        return k("Variant: ") + text("variant_name") + (text("variant_price").isEmpty() ? QString() : k(" · ") + text("variant_price"));
    case RowKind::modifier: {
        QString line = k("Modifier: ") + text("modifier_name");
        if (!text("option_name").isEmpty())
            line += k(" · ") + text("option_name");
        if (!text("option_price_adjustment").isEmpty())
            line += k(" +") + text("option_price_adjustment");
        return line;
    }
    case RowKind::item:
        break;
    }
    return {};
}

bool isRateLimit(const std::exception_ptr &error)
{
    // Rethrowing is how the type inside an exception_ptr is examined. Some rate limits are
    // recognised by their text alone, hence the search for "too many". run() and pollTask() use
    // the result to keep such failures out of m_error.
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &e) {
        return e.statusCode() == 429 || e.message().toLower().contains(u"too many");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what()).toLower().contains(u"too many");
    } catch (...) {
        return false;
    }
}

bool isTimeout(const std::exception_ptr &error)
{
    // A timeout arrives in two shapes: the app's own timeout error, or an API exception whose
    // transport error says so. pollTask words its message by this.
    try {
        std::rethrow_exception(error);
    } catch (const PosTimeoutError &) {
        return true;
    } catch (const PosApiException &e) {
        return e.transportError() == PosTransportError::Timeout;
    } catch (...) {
        return false;
    }
}

std::optional<qint64> parseId(const QJsonValue &value)
{
    // Goes through text so that an ID sent as 42 or as "42" gives the same number. Empty or
    // non-integer text gives none instead of 0, which could pass for an ID.
    bool ok = false;
    const qint64 id = textOf(value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::optional<double> numberOf(const QJsonValue &value)
{
    // Takes a JSON number or a string holding one, such as " 12.5 ". Booleans, null and other text
    // give none, so callers can tell a missing value from zero.
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

QString extensionOf(const QString &name)
{
    // "Menu.PDF" gives "pdf" and "menu.old.csv" gives "csv". A name without a dot, or ending in
    // one, gives an empty string.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// "Not signed in." and other refusals of the page itself: shown as they stand.
[[noreturn]] void refuse(const QString &message)
{
    throw PosApiException(message);
}

} // namespace

MenuImportConfig MenuImportConfig::fromName(const QString &name)
{
    // A name that matches none of these leaves the configuration at its defaults. "import" opens
    // straight at the file panel with AI reading off, while "ai" changes the title alone.
    MenuImportConfig config;
    if (name == u"zomato") {
        config.initialSource = MenuImportSource::zomato;
        config.title = k("Import from Zomato");
    } else if (name == u"ai") {
        config.title = k("AI Menu Upload");
    } else if (name == u"import") {
        config.initialSource = MenuImportSource::photo;
        config.aiAssistDefault = false;
        config.title = k("Import Menu");
    }
    return config;
}

AdminMenuImportScreenState::AdminMenuImportScreenState(PosController *pos, PosApi *api, MenuImportConfig config,
                                                       MenuImportPlatform platform, MenuImportTimings timings,
                                                       QObject *parent)
    : QObject(parent), m_pos(pos), m_api(api), m_config(std::move(config)), m_platform(std::move(platform)),
      m_timings(timings)
{
    m_source = m_config.initialSource;
    m_aiAssist = m_config.aiAssistDefault;
    m_resetSeen = m_config.resetToken;
    m_pollTimer.setSingleShot(true);
    // Polling stays outside run(), so it neither sets m_busy nor clears the page's message.
    // pollTask guards itself with m_polling and puts itself off while an operation is busy.
    connect(&m_pollTimer, &QTimer::timeout, this, [this]() { start(pollTask()); });
    // The row model is rebuilt from rowCards() whenever changed() is emitted. Code that alters
    // rows, filter or search text must emit it, or the list keeps showing the old cards.
    connect(this, &AdminMenuImportScreenState::changed, this, [this]() {
        QList<QVariantMap> cards;
        for (const QVariant &card : rowCards())
            cards.append(card.toMap());
        m_rowModel.setRows(cards);
    });
}

AdminMenuImportScreenState::~AdminMenuImportScreenState()
{
    dispose();
}

PosController *AdminMenuImportScreenState::controller() const
{
    return m_pos.data();
}

void AdminMenuImportScreenState::dispose()
{
    // Nothing here clears the flag again. From now on run() refuses work, schedulePoll() starts no
    // timer, accept() ignores records, and suspended tasks return at their next check.
    m_disposed = true;
    cancelPoll();
}

void AdminMenuImportScreenState::start(QCoro::Task<void> task)
{
    // Every operation catches its own failures; dropping the task leaves it running.
    auto dropped = std::move(task);
    Q_UNUSED(dropped);
}

QCoro::Task<void> AdminMenuImportScreenState::run(std::function<QCoro::Task<void>()> body)
{
    // A request made while another runs is dropped, not queued, so a double tap on Upload or
    // Confirm sends one request.
    if (m_busy || m_disposed)
        co_return;
    QPointer<AdminMenuImportScreenState> self(this);
    m_busy = true;
    m_error.reset();
    m_errorNeedsEdit = false;
    emit changed();
    // The exception is kept and handled after the block, because the object may have been
    // destroyed while body was waiting. No member may be touched before the check of self below.
    std::exception_ptr failure;
    try {
        co_await body();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->m_disposed)
        co_return;
    // A rate limit ends the operation without a message; other failures are put into words for the
    // person.
    if (failure && !isRateLimit(failure))
        m_error = posUserFacingError(failure);
    m_busy = false;
    emit changed();
}

QJsonArray AdminMenuImportScreenState::rowsArray() const
{
    QJsonArray rows;
    for (const QJsonObject &row : m_rows)
        rows.append(row);
    return rows;
}

std::pair<PosSession, qint64> AdminMenuImportScreenState::importContext() const
{
    // Gives the cancel and error report tasks both things they need in one step. It throws when
    // there is no import, and session() throws when the sign-in no longer fits.
    const std::optional<qint64> id = importId();
    if (!id)
        throw PosStateError(k("No import"));
    return {session(), *id};
}

PosSession AdminMenuImportScreenState::session() const
{
    const PosController *pos = controller();
    const std::optional<PosSession> current = pos ? pos->session() : std::nullopt;
    // The admin session was made for one server, restaurant, branch and user. If the register has
    // since signed out or switched any of these, the call is refused, so that a menu is not
    // written to a branch the person has left.
    if (!m_adminSession || !current || current->serverUrl != m_adminSession->serverUrl
        || current->restaurantId != m_adminSession->restaurantId || current->branchId != m_adminSession->branchId
        || current->userId != m_adminSession->userId)
        refuse(reopenMessage);
    return *m_adminSession;
}

// ---------------------------------------------------------------- derived values

QString AdminMenuImportScreenState::status() const
{
    return m_record ? textOf(m_record->value(u"status")).toLower() : QString();
}

bool AdminMenuImportScreenState::terminal() const
{
    // Both spellings of the end states are listed, since the server's word is compared as it comes
    // apart from its case.
    static const QSet<QString> ends{k("completed"), k("complete"), k("failed"), k("cancelled"), k("canceled")};
    return ends.contains(status());
}

bool AdminMenuImportScreenState::reviewing() const
{
    // Review is what remains: rows are present and the status is neither an end nor one of these.
    // The rows alone do not decide it, because saveTask keeps the draft rows in the record when it
    // sets the status to importing, and this set is what takes the page out of review at that
    // point.
    static const QSet<QString> running{k("pending"), k("queued"), k("processing"), k("importing"), k("confirmed")};
    return !m_rows.isEmpty() && !terminal() && !running.contains(status());
}

bool AdminMenuImportScreenState::published() const
{
    return terminal() && (status() == u"completed" || status() == u"complete");
}

bool AdminMenuImportScreenState::publishing() const
{
    const QString raw = m_record ? textOf(m_record->value(u"status")) : QString();
    return raw == u"importing" || raw == u"confirmed";
}

QString AdminMenuImportScreenState::progressKey() const
{
    // Import 7 gives "7:reading" and then "7:publishing", so the two stages of one import have
    // different keys.
    const QString id = m_record ? textOf(m_record->value(u"id")) : QString();
    return id + (publishing() ? k(":publishing") : k(":reading"));
}

std::optional<qint64> AdminMenuImportScreenState::importId() const
{
    return m_record ? parseId(m_record->value(u"id")) : std::nullopt;
}

QString AdminMenuImportScreenState::phase() const
{
    // The order matters. Until load() has brought the capabilities the page is loading, whatever
    // else is set. With a record, review comes before the end states, and a status that matches
    // nothing counts as reading. The source panels appear when there is no record.
    if (!m_capabilities)
        return k("loading");
    if (m_record) {
        if (reviewing())
            return k("review");
        const QString s = status();
        if (s == u"completed" || s == u"complete")
            return k("live");
        if (s == u"failed")
            return k("failed");
        if (s == u"cancelled" || s == u"canceled")
            return k("discarded");
        return publishing() ? k("publishing") : k("reading");
    }
    return sourcePanel();
}

QString AdminMenuImportScreenState::sourcePanel() const
{
    // Zomato wins even when a file is held, because its fetched menu is also stored in m_file.
    // Choosing voice keeps the source cards in view until the dictation has produced a file.
    if (m_source == MenuImportSource::zomato)
        return k("outlet");
    if (m_source == MenuImportSource::photo || m_file)
        return k("file");
    return k("sources");
}

QString AdminMenuImportScreenState::sourceName() const
{
    if (!m_source)
        return QString();
    switch (*m_source) {
    case MenuImportSource::photo:
        return k("photo");
    case MenuImportSource::voice:
        return k("voice");
    case MenuImportSource::zomato:
        return k("zomato");
    }
    return QString();
}

bool AdminMenuImportScreenState::aiAvailable() const
{
    // The capability must be the JSON value true. Before loading, or when the server leaves it
    // out, AI reading counts as unavailable.
    return m_capabilities && m_capabilities->value(u"ai_assist_available") == QJsonValue(true);
}

bool AdminMenuImportScreenState::imageImportAvailable() const
{
    return m_capabilities && m_capabilities->value(u"image_import_available") == QJsonValue(true);
}

QString AdminMenuImportScreenState::aiUnavailableReason() const
{
    return m_capabilities ? textOf(m_capabilities->value(u"ai_unavailable_reason")) : QString();
}

qint64 AdminMenuImportScreenState::uploadLimitBytes() const
{
    const std::optional<double> kb =
        m_capabilities ? numberOf(m_capabilities->value(u"max_upload_kb")) : std::nullopt;
    // Without a usable limit from the server 20480 KB applies, which is 20480 × 1024 = 20,971,520
    // bytes.
    return qint64((kb ? *kb : 20480.0) * 1024);
}

QString AdminMenuImportScreenState::limitText() const
{
    const std::optional<double> kb =
        m_capabilities ? numberOf(m_capabilities->value(u"max_upload_kb")) : std::nullopt;
    const QJsonValue pages = m_capabilities ? m_capabilities->value(u"pdf_max_pages") : QJsonValue();
    // With no capabilities this reads "Max 20 MB · PDF up to 5 pages", 20 being 20480 / 1024. The
    // figure is rounded to whole megabytes, while the check in pickTask uses the exact byte limit.
    return k("Max ") + QString::number(std::round((kb ? *kb : 20480.0) / 1024)) + k(" MB · PDF up to ")
           + (json::isAbsent(pages) ? k("5") : textOf(pages)) + k(" pages");
}

QString AdminMenuImportScreenState::fileName() const
{
    if (!m_file)
        return QString();
    return m_file->fileName.isEmpty() ? k("Menu file") : m_file->fileName;
}

QString AdminMenuImportScreenState::fileSizeText() const
{
    return fileSizeText(m_fileBytes);
}

QString AdminMenuImportScreenState::fileSizeText(qint64 bytes)
{
    // 1536 bytes are shown as "1.5 KB".
    return QString::number(double(bytes) / 1024, 'f', 1) + k(" KB");
}

bool AdminMenuImportScreenState::fileIsSpreadsheet() const
{
    const QString extension = m_file ? extensionOf(m_file->fileName) : QString();
    return extension == u"csv" || extension == u"xlsx";
}

// An import found on opening the page says nothing of how it is read: a
// spreadsheet file goes by its columns, anything else is read with AI.
bool AdminMenuImportScreenState::readsWithAi() const
{
    // The remembered choice is used for the import it was made for and no other. Otherwise the
    // file name decides; a record without one is called "Menu file", which has no extension and
    // therefore counts as read with AI.
    const std::optional<qint64> id = importId();
    if (id && m_uploadedAi && m_uploadedAi->first == *id)
        return m_uploadedAi->second;
    const QString extension = extensionOf(recordFileName());
    return extension != u"csv" && extension != u"xlsx";
}

QStringList AdminMenuImportScreenState::stepLabels() const
{
    if (m_source == MenuImportSource::voice)
        return {k("Speak"), k("Read"), k("Review"), k("Live")};
    if (m_source == MenuImportSource::zomato)
        return {k("Link"), k("Fetch"), k("Review"), k("Live")};
    return {k("File"), k("Read"), k("Review"), k("Live")};
}

bool AdminMenuImportScreenState::showSteps() const
{
    // For Zomato the steps show before any record exists, because entering the link is itself the
    // first step.
    return m_source == MenuImportSource::zomato || m_record.has_value();
}

int AdminMenuImportScreenState::currentStep() const
{
    // The number is a position in stepLabels(), 0 to 3. A queued import gives 1, review 2,
    // publishing and live 3; a failed or discarded import falls back to 0.
    if (reviewing())
        return 2;
    // Publishing is past the review: the last step runs.
    if (published() || publishing())
        return 3;
    return m_record && !terminal() ? 1 : 0;
}

QString AdminMenuImportScreenState::recordFileName() const
{
    const QString name = m_record ? textOf(m_record->value(u"filename")) : QString();
    return name.isEmpty() ? k("Menu file") : name;
}

QString AdminMenuImportScreenState::endedTitle() const
{
    return status() == u"failed" ? k("Import needs attention") : k("Import discarded");
}

bool AdminMenuImportScreenState::showErrorsButton() const
{
    if (!m_record)
        return false;
    const std::optional<double> count = numberOf(m_record->value(u"error_count"));
    return (count && *count > 0) || status() == u"failed";
}

QVariantList AdminMenuImportScreenState::resultTiles() const
{
    const QJsonObject result = m_record ? m_record->value(u"result").toObject() : QJsonObject();
    // The first key that is present wins, so a result with items_created 12 and no created shows
    // 12. When none is present the fallback is used, then "0". The ERROR tile falls back to the
    // record's own error_count.
    const auto first = [&result](std::initializer_list<const char *> keys, const QJsonValue &fallback) {
        for (const char *key : keys) {
            const QJsonValue value = result.value(QLatin1String(key));
            if (!json::isAbsent(value))
                return textOf(value);
        }
        return json::isAbsent(fallback) ? k("0") : textOf(fallback);
    };
    const QJsonValue errorCount = m_record ? m_record->value(u"error_count") : QJsonValue();
    return {
        QVariantMap{{"label", "CREATE"}, {"value", first({"created", "items_created"}, {})}, {"color", "#009C73"}},
        QVariantMap{{"label", "UPDATE"}, {"value", first({"updated", "items_updated"}, {})}, {"color", "#008ABD"}},
        QVariantMap{{"label", "SKIP"}, {"value", first({"skipped"}, {})}, {"color", "#71839A"}},
        QVariantMap{{"label", "ERROR"}, {"value", first({"failed", "total_errors"}, errorCount)}, {"color", "#D83C61"}},
    };
}

QStringList AdminMenuImportScreenState::resultChanges() const
{
    const QJsonObject result = m_record ? m_record->value(u"result").toObject() : QJsonObject();
    QStringList lines;
    const auto line = [&](const char *key, const QString &label) {
        QStringList names;
        for (const QJsonValue &name : result.value(QLatin1String(key)).toArray()) {
            if (!textOf(name).trimmed().isEmpty())
                names << textOf(name).trimmed();
        }
        if (!names.isEmpty())
            lines << label + names.join(k(", "));
    };
    line("updated_names", k("Updated: "));
    line("created_names", k("Added: "));
    // Rows the server left alone, one line per reason it gives, so a count of skips is never unexplained.
    const auto why = [&](const char *key, const QString &label) {
        // A list, not a map, so that the reasons appear in the order the server first gives them.
        QList<std::pair<QString, QStringList>> byReason;
        for (const QJsonValue &entry : result.value(QLatin1String(key)).toArray()) {
            const QJsonObject row = entry.toObject();
            QString name = textOf(row.value(u"name")).trimmed();
            // An entry without a name is identified by its row, as in "row 7". With neither, it
            // adds no name, but its reason is still listed.
            if (name.isEmpty() && !json::isAbsent(row.value(u"row")))
                name = k("row ") + textOf(row.value(u"row"));
            const QString reason = textOf(row.value(u"reason")).trimmed();
            auto group = std::find_if(byReason.begin(), byReason.end(), [&](const auto &g) { return g.first == reason; });
            if (group == byReason.end())
                group = byReason.insert(byReason.end(), {reason, {}});
            if (!name.isEmpty())
                group->second << name;
        }
        // Tea and Coffee, both skipped for the reason "No price", make one line: "Skipped (No
        // price): Tea, Coffee". Missing parts are left out with their punctuation.
        for (const auto &[reason, names] : std::as_const(byReason))
            lines << label + (reason.isEmpty() ? QString() : k(" (") + reason + u')')
                         + (names.isEmpty() ? QString() : k(": ") + names.join(k(", ")));
    };
    why("failed_rows", k("Not imported"));
    why("skipped_rows", k("Skipped"));
    return lines;
}

int AdminMenuImportScreenState::progressPercent() const
{
    return percentOf(m_record ? m_record->value(u"progress") : QJsonValue());
}

int AdminMenuImportScreenState::percentOf(const QJsonValue &value)
{
    const std::optional<double> progress = numberOf(value);
    // -1 stands for unknown, so that it differs from a true 0 percent. The finite test is needed
    // because text such as "nan" also parses as a number, and clamping does not remove it.
    // Otherwise 49.6 gives 50 and 140 gives 100.
    if (!progress || !std::isfinite(*progress))
        return -1;
    return int(std::lround(std::clamp(*progress, 0.0, 100.0)));
}

double AdminMenuImportScreenState::progressFraction() const
{
    return fractionOf(m_record ? m_record->value(u"progress") : QJsonValue());
}

double AdminMenuImportScreenState::fractionOf(const QJsonValue &value)
{
    const std::optional<double> progress = numberOf(value);
    // Same rules as percentOf, but from 0 to 1 and unrounded: 49.6 gives 0.496. Unknown is again
    // -1.
    if (!progress || !std::isfinite(*progress))
        return -1;
    return std::clamp(*progress, 0.0, 100.0) / 100;
}

int AdminMenuImportScreenState::activeRowCount() const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const QJsonObject &row) { return !isRemoved(row); }));
}

int AdminMenuImportScreenState::readyCount() const
{
    const int items = int(std::count_if(m_rows.cbegin(), m_rows.cend(), [](const QJsonObject &row) {
        return !isRemoved(row) && kindOf(row) == RowKind::item;
    }));
    // A draft of variant or modifier rows alone still goes live: count its rows,
    // so the bar never reads 0 beside an enabled Confirm.
    return items > 0 ? items : activeRowCount();
}

std::optional<int> AdminMenuImportScreenState::pendingPollSeconds() const
{
    // The wait is reported unscaled and while the timer runs. Once it has fired there is no
    // pending check, even though m_pollSeconds is still set until pollTask clears it.
    return m_pollTimer.isActive() ? m_pollSeconds : std::nullopt;
}

// ---------------------------------------------------------------- review panel

QVariantList AdminMenuImportScreenState::stats() const
{
    QSet<QString> categoryNames;
    QSet<QString> modifiers;
    int items = 0;
    int variants = 0;
    for (const QJsonObject &row : m_rows) {
        if (isRemoved(row))
            continue;
        items += kindOf(row) == RowKind::item ? 1 : 0;
        if (!standaloneModifier(row))
            categoryNames.insert(textOf(row.value(u"category_name")));
        // Variants are counted by row and modifiers by distinct name. Three option rows of the
        // modifier Toppings add one modifier, while Small and Large of one item add two variants.
        if (!textOf(row.value(u"variant_name")).isEmpty())
            ++variants;
        const QString modifier = textOf(row.value(u"modifier_name"));
        if (!modifier.isEmpty())
            modifiers.insert(modifier);
    }
    return {QVariantMap{{"value", QString::number(categoryNames.size())}, {"label", "CATEGORIES"}, {"icon", "folder"}},
            QVariantMap{{"value", QString::number(items)}, {"label", "ITEMS"}, {"icon", "dish"}},
            QVariantMap{{"value", QString::number(variants)}, {"label", "VARIANTS"}, {"icon", "layers"}},
            QVariantMap{{"value", QString::number(modifiers.size())}, {"label", "MODIFIERS"}, {"icon", "sliders"}}};
}

QStringList AdminMenuImportScreenState::categories() const
{
    // Names keep the order in which the rows first mention them. Removed rows and standalone
    // modifiers add none, so a category disappears from the chips with its last active row.
    QStringList names;
    for (const QJsonObject &row : m_rows) {
        const QString name = textOf(row.value(u"category_name"));
        if (!isRemoved(row) && !standaloneModifier(row) && !names.contains(name))
            names.append(name);
    }
    return names;
}

std::optional<QString> AdminMenuImportScreenState::categoryFilterInForce() const
{
    // The stored choice is ignored, not cleared, when its category has no active row left, for
    // instance after a rename. The list then shows everything instead of nothing, and the choice
    // applies again if the category returns.
    if (m_categoryFilter && categories().contains(*m_categoryFilter))
        return m_categoryFilter;
    return std::nullopt;
}

QVariantList AdminMenuImportScreenState::categoryChips() const
{
    const std::optional<QString> filter = categoryFilterInForce();
    // The All chip carries an invalid QVariant, which setCategoryFilter() reads as no filter. Its
    // count covers standalone modifiers as well, so the category counts need not add up to it.
    QVariantList chips{QVariantMap{{"label", k("All ") + QString::number(activeRowCount())},
                                   {"category", QVariant()},
                                   {"selected", !filter.has_value()}}};
    for (const QString &name : categories()) {
        int count = 0;
        for (const QJsonObject &row : m_rows)
            count += !isRemoved(row) && textOf(row.value(u"category_name")) == name ? 1 : 0;
        chips.append(QVariantMap{{"label", name + u' ' + QString::number(count)},
                                 {"category", name},
                                 {"selected", filter == name}});
    }
    return chips;
}

QList<int> AdminMenuImportScreenState::matchingRows() const
{
    const std::optional<QString> filter = categoryFilterInForce();
    const QString needle = m_searchText.toLower();
    // These are positions in m_rows, not in the filtered list, because the editing methods take
    // such an index. Removed rows stay in, so that they can be restored. The search runs over item
    // and category name joined by a space, and an empty search matches every row.
    QList<int> indices;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QJsonObject &row = m_rows.at(i);
        const QString category = textOf(row.value(u"category_name"));
        if (filter && category != *filter)
            continue;
        if (!(textOf(row.value(u"item_name")) + u' ' + category).toLower().contains(needle))
            continue;
        indices.append(i);
    }
    return indices;
}

QVariantList AdminMenuImportScreenState::rowCards() const
{
    QVariantList cards;
    const QString id = m_record ? textOf(m_record->value(u"id")) : QString();
    for (int index : matchingRows()) {
        const QJsonObject &row = m_rows.at(index);
        const auto dash = [&row](const char *key) {
            const QString text = textOf(row.value(QLatin1String(key)));
            return text.isEmpty() ? k("—") : text;
        };
        // The key joins import ID, position and a hash of the row's content, so an edited row gets
        // a new key even though it stays in place. The "row" value is the index to pass back to
        // the editing methods.
        cards.append(QVariantMap{
            {"row", index},
            {"key", id + u'-' + QString::number(index) + u'-' + QString::number(qHash(QJsonDocument(row).toJson()))},
            {"name", textOf(row.value(u"item_name"))},
            {"price", textOf(row.value(u"price"))},
            {"category", textOf(row.value(u"category_name"))},
            {"type", dash("item_type")},
            {"available", dash("is_available")},
            {"imageUrl", textOf(row.value(u"image_url"))},
            {"removed", isRemoved(row)},
            {"detail", rowDetail(row)},
        });
    }
    return cards;
}

void AdminMenuImportScreenState::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit changed();
}

void AdminMenuImportScreenState::setCategoryFilter(const QVariant &category)
{
    m_categoryFilter = category.isValid() && !category.isNull() ? std::optional<QString>(category.toString())
                                                                : std::nullopt;
    emit changed();
}

// ---------------------------------------------------------------- export switches

QVariantList AdminMenuImportScreenState::exportSwitches() const
{
    const MenuExportOptions &o = m_exportOptions;
    return {
        QVariantMap{{"key", "includeInactiveCategories"}, {"on", o.includeInactiveCategories},
                    {"title", "Include inactive categories"}, {"line", "Export categories marked as inactive."}},
        QVariantMap{{"key", "includeUnavailableItems"}, {"on", o.includeUnavailableItems},
                    {"title", "Include unavailable items"},
                    {"line", "Export items that are hidden or marked unavailable."}},
        QVariantMap{{"key", "includeVariants"}, {"on", o.includeVariants}, {"title", "Include variants"},
                    {"line", "Add variant rows for items with size or style options."}},
        QVariantMap{{"key", "includeModifiers"}, {"on", o.includeModifiers}, {"title", "Include modifiers"},
                    {"line", "Add modifier and option rows, including standalone modifiers."}},
        QVariantMap{{"key", "includeEmptyCategories"}, {"on", o.includeEmptyCategories},
                    {"title", "Include empty categories"}, {"line", "Export category rows even when they have no items."}},
    };
}

void AdminMenuImportScreenState::setExportSwitch(const QString &key, bool on)
{
    MenuExportOptions &o = m_exportOptions;
    // The keys must match those given out by exportSwitches(). A key that matches none changes no
    // option.
    if (key == u"includeInactiveCategories")
        o.includeInactiveCategories = on;
    else if (key == u"includeUnavailableItems")
        o.includeUnavailableItems = on;
    else if (key == u"includeVariants")
        o.includeVariants = on;
    else if (key == u"includeModifiers")
        o.includeModifiers = on;
    else if (key == u"includeEmptyCategories")
        o.includeEmptyCategories = on;
    emit changed();
}

// ---------------------------------------------------------------- entry points

void AdminMenuImportScreenState::load()
{
    start(run([this]() { return loadTask(); }));
}

void AdminMenuImportScreenState::applySource(const QString &source)
{
    // Not wrapped in run(), because applySourceTask calls run() itself once the sheet or card has
    // closed. An outer run() would hold m_busy, and the inner one would then return without doing
    // anything.
    if (source == u"photo")
        start(applySourceTask(MenuImportSource::photo));
    else if (source == u"voice")
        start(applySourceTask(MenuImportSource::voice));
    else if (source == u"zomato")
        start(applySourceTask(MenuImportSource::zomato));
}

void AdminMenuImportScreenState::pickFile()
{
    // The size limit and the accepted types come from the capabilities, so there is nothing to
    // pick against until they are loaded.
    if (m_capabilities)
        start(run([this]() { return pickTask(false, false); }));
}

void AdminMenuImportScreenState::takePhoto()
{
    start(run([this]() { return pickTask(true, false); }));
}

void AdminMenuImportScreenState::upload()
{
    start(run([this]() { return uploadTask(); }));
}

void AdminMenuImportScreenState::clearFile()
{
    m_file.reset();
    m_fileBytes = 0;
    emit changed();
}

void AdminMenuImportScreenState::setAiAssist(bool on)
{
    m_aiAssist = on;
    emit changed();
}

void AdminMenuImportScreenState::refresh()
{
    // In review there is nothing to fetch: Retry takes the person to the row that stops saving.
    if (reviewing()) {
        const int row = firstInvalidRow();
        if (row >= 0 && !m_busy) {
            m_error.reset();
            m_categoryFilter.reset();
            m_searchText.clear();
            emit changed();
            emit rowToFix(row);
        }
        return;
    }
    // A known import just needs its status checked again. Without one the whole load is repeated,
    // which also obtains a session and the capabilities when the first attempt failed.
    if (importId())
        start(pollTask());
    else
        load();
}

void AdminMenuImportScreenState::fetchZomato(const QString &text)
{
    start(run([this, text]() { return fetchZomatoTask(text); }));
}

void AdminMenuImportScreenState::backToSources()
{
    m_source.reset();
    emit changed();
}

QString AdminMenuImportScreenState::openPartnerApp()
{
    // A stored setting takes the place of the built-in store link. The return value is the message
    // to show, empty when the link was opened.
    const QUrl store(QSettings().value(k("zomato_partner_app_url"),
                                       k("https://play.google.com/store/apps/details?id=com.application.zomato.ordering"))
                         .toString());
    if (!m_platform.openUrl || !m_platform.openUrl(store))
        return k("The Zomato Partner app link could not be opened.");
    return QString();
}

void AdminMenuImportScreenState::setRowValue(int index, const QString &key, const QString &text)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The value is stored as text, so an edited price is a string where the server may have sent a
    // number; the readers here accept both. The range check above matters because accept() can
    // replace the rows while the page still holds an older index.
    m_rows[index].insert(key, text);
    markEdited();
    emit changed();
}

void AdminMenuImportScreenState::toggleRemoved(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const bool removed = isRemoved(m_rows.at(index));
    // The row is marked and kept, not erased. Other rows keep their index, the mark can be taken
    // back, and the draft sent to the server carries it.
    m_rows[index].insert(k("_delete"), !removed);
    m_rows[index].insert(k("deleted"), !removed);
    markEdited();
    emit changed();
}

void AdminMenuImportScreenState::editRow(int index)
{
    // Runs outside run(), since it changes local rows and makes no request; the page is not marked
    // busy while the dialog is open.
    start(editTask(index));
}

void AdminMenuImportScreenState::rowImage(int index)
{
    start(run([this, index]() { return imageTask(index); }));
}

void AdminMenuImportScreenState::saveDraft()
{
    start(run([this]() { return saveTask(false); }));
}

void AdminMenuImportScreenState::confirm()
{
    start(run([this]() { return saveTask(true); }));
}

void AdminMenuImportScreenState::cancelImport()
{
    start(run([this]() { return cancelTask(); }));
}

void AdminMenuImportScreenState::viewErrors()
{
    start(run([this]() { return errorsTask(); }));
}

void AdminMenuImportScreenState::exportMenu(const QString &format)
{
    const MenuExportOptions options = m_exportOptions; // read once, at the start
    start(run([this, format, options]() { return exportTask(format, options, false); }));
}

void AdminMenuImportScreenState::downloadTemplate()
{
    // The last argument selects the built-in sample rows, so the template needs neither a session
    // nor a request.
    start(run([this]() { return exportTask(k("xlsx"), MenuExportOptions{}, true); }));
}

void AdminMenuImportScreenState::openMenu()
{
    if (m_platform.openMenu)
        m_platform.openMenu();
}

void AdminMenuImportScreenState::openPos()
{
    if (m_platform.openPos)
        m_platform.openPos();
}

void AdminMenuImportScreenState::startOver()
{
    // The timer goes first, so that no check is left pending for the record dropped next. This
    // resets the page alone and sends the server no cancellation. A status reply still on its way
    // is discarded in pollTask, because the import ID no longer matches.
    cancelPoll();
    m_record.reset();
    m_rows.clear();
    m_file.reset();
    m_fileBytes = 0;
    m_error.reset();
    m_errorReport.reset();
    m_source.reset();
    m_refusedRow = -1;
    emit changed();
}

void AdminMenuImportScreenState::setResetToken(int token)
{
    // A reset is triggered by a change of the token, not by its value. m_resetSeen starts from the
    // configuration, so being handed that same token again does nothing.
    if (token == m_resetSeen || m_disposed)
        return;
    m_resetSeen = token;
    if (m_platform.closeTopDialog)
        m_platform.closeTopDialog();
    // With no record, or one that is no longer in progress, the page goes back to the choice of
    // source. A running import stays in view with a message, so that it is not lost from sight.
    if (!m_record)
        m_source.reset();
    else if (importInProgress())
        m_error = busyImportMessage;
    else
        m_source.reset();
    emit changed();
}

// ---------------------------------------------------------------- load, pick, upload

QCoro::Task<void> AdminMenuImportScreenState::loadTask()
{
    QPointer<AdminMenuImportScreenState> self(this);
    const std::optional<PosSession> current = controller() ? controller()->session() : std::nullopt;
    if (!current || !m_api)
        refuse(k("Not signed in."));
    PosApi *api = m_api;
    const PosSession admin = co_await api->createMenuImportSession(*current);
    if (!self || m_disposed)
        co_return;
    m_adminSession = admin;

    QJsonObject reply;
    // The 401 is only noted here, because co_await is not allowed inside a catch block. The second
    // attempt follows once the handler has ended.
    bool expired = false;
    try {
        reply = co_await api->menuImportGet(admin);
    } catch (const PosApiException &error) {
        if (error.statusCode() != 401)
            throw;
        expired = true;
    }
    if (!self || m_disposed)
        co_return;
    if (expired) {
        // One renewal is tried. If the repeated request fails as well, its exception leaves the
        // task and run() reports it.
        const PosSession fresh = co_await api->createMenuImportSession(*current, true);
        if (!self || m_disposed)
            co_return;
        m_adminSession = fresh;
        reply = co_await api->menuImportGet(fresh);
        if (!self || m_disposed)
            co_return;
    }
    m_capabilities = reply.value(u"capabilities").toObject();
    // The configured default can turn AI reading on only where the server offers it.
    m_aiAssist = m_config.aiAssistDefault && aiAvailable();
    emit changed();
    // An import still active on the server is taken up again: accept() shows its rows for review
    // or starts polling, depending on its status.
    const QJsonValue active = reply.value(u"active_import");
    if (active.isObject())
        accept(active.toObject());
}

QCoro::Task<void> AdminMenuImportScreenState::applySourceTask(MenuImportSource source)
{
    QPointer<AdminMenuImportScreenState> self(this);
    if (importInProgress()) {
        m_error = busyImportMessage;
        emit changed();
        co_return;
    }
    if (source == MenuImportSource::zomato) {
        m_source = source;
        emit changed();
        co_return;
    }
    if (source == MenuImportSource::voice) {
        // The spoken menu card leaves the page usable and m_busy is not set while it is open, so
        // this flag is what prevents a second card.
        if (m_dictating)
            co_return;
        m_source = source;
        emit changed();
        if (!m_platform.captureSpokenMenu)
            co_return;
        // Set before the capture starts, so that the recogniser has the restaurant's item names
        // and currency from the first word.
        if (const PosController *pos = controller())
            setDictationContext(dictationContextOf(*pos));
        m_dictating = true;
        std::optional<QByteArray> csv;
        try {
            // A capture that throws is treated like a card closed without a result. The flag is
            // cleared after either outcome, or no further dictation could start.
            csv = co_await m_platform.captureSpokenMenu();
        } catch (...) {
            csv.reset();
        }
        if (!self)
            co_return;
        m_dictating = false;
        if (m_disposed || !csv)
            co_return;
        const QByteArray bytes = *csv;
        // The dictated menu is already CSV at this point, so it goes up by the same route as a
        // fetched Zomato menu.
        std::function<QCoro::Task<void>()> body = [this, bytes]() { return submitPreparedTask(bytes); };
        co_await run(std::move(body));
        co_return;
    }
    if (!m_platform.fileSheet)
        co_return;
    std::optional<MenuFilePick> pick;
    try {
        pick = co_await m_platform.fileSheet();
    } catch (...) {
        pick.reset();
    }
    if (!self || m_disposed || !pick)
        co_return;
    // Set after the person has chosen, so that closing the sheet leaves the page where it was.
    m_source = MenuImportSource::photo;
    emit changed();
    const bool camera = *pick == MenuFilePick::camera;
    const bool gallery = *pick == MenuFilePick::photo;
    std::function<QCoro::Task<void>()> body = [this, camera, gallery]() { return pickTask(camera, gallery); };
    co_await run(std::move(body));
}

QCoro::Task<void> AdminMenuImportScreenState::pickTask(bool camera, bool gallery)
{
    QPointer<AdminMenuImportScreenState> self(this);
    std::optional<PosMemoryFile> file;
    std::optional<QString> path;
    std::exception_ptr failure;
    // Both routes end in the same checks below: the camera delivers bytes in memory, the dialog a
    // path. A failure is held until the object is known to be alive, and only then sorted.
    try {
        if (camera) {
            if (!m_platform.takePhoto)
                throw PosStateError(k("No camera is connected."));
            file = co_await m_platform.takePhoto();
        } else if (m_platform.openFile) {
            const QString label = gallery ? k("Images") : k("Menu files");
            const QStringList mimes = gallery ? pictureMimes : menuFileMimes;
            const QStringList extensions = gallery ? pictureExtensions : menuFileExtensions;
            path = co_await m_platform.openFile(label, mimes, extensions);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    if (failure) {
        QString text;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            text = QString::fromUtf8(e.what()).toLower();
        } catch (...) {
        }
        // Access refusals are recognised by words in the message and answered with what the person
        // can do about them. Other failures go on to run() as they are.
        if (text.contains(u"denied") || text.contains(u"permission") || text.contains(u"access"))
            refuse(camera ? k("Allow camera access to photograph the menu.")
                          : k("Allow photo access to choose a menu picture."));
        std::rethrow_exception(failure);
    }
    // Neither a file nor a path means the person cancelled, which is no error.
    if (!file && !path)
        co_return;

    // The size comes from the file system before any byte is read.
    const qint64 limit = uploadLimitBytes();
    QString name;
    qint64 size = 0;
    if (path) {
        const QFileInfo info(*path);
        name = info.fileName();
        size = info.size();
    } else {
        name = file->fileName;
        size = file->bytes.size();
    }
    // A file of exactly the limit passes; one byte more is refused.
    if (size > limit) {
        const double kb = double(limit) / 1024;
        refuse(k("Choose a file smaller than ") + MenuSpreadsheetExport::decimalText(kb / 1024) + k(" MB."));
    }
    QStringList accepted;
    for (const QJsonValue &entry : m_capabilities.value_or(QJsonObject()).value(u"accepted_mimes").toArray())
        accepted.append(textOf(entry));
    if (!acceptsMenuImportFile(name, accepted))
        refuse(k("This file type is not accepted. Supported types: ") + accepted.join(k(", ")));
    const QString extension = extensionOf(name);
    // Read as text, so that false, 0 and the words "unavailable" and "disabled" all switch PDF
    // off. A capability that is missing leaves PDF allowed, whereas pictures below need an
    // explicit true.
    const QString pdf = m_capabilities ? textOf(m_capabilities->value(u"pdf_import_available")) : QString();
    if (extension == u"pdf" && (pdf == u"false" || pdf == u"0" || pdf == u"unavailable" || pdf == u"disabled"))
        refuse(k("PDF import is unavailable."));
    static const QSet<QString> pictures{k("jpg"), k("jpeg"), k("png"), k("webp"), k("gif")};
    if (pictures.contains(extension) && !imageImportAvailable())
        refuse(k("Image import is unavailable."));

    if (path) {
        QFile source(*path);
        if (!source.open(QIODevice::ReadOnly))
            throw PosStateError(k("The file could not be read."));
        PosMemoryFile read;
        // Reads at most one byte past the limit. If the file has grown since its size was checked,
        // that extra byte gives it away without loading the rest.
        read.bytes = source.read(limit + 1);
        read.fileName = name; // only the base name leaves the device
        read.mimeType = menuImportMimeType(extension).value_or(QString());
        if (read.bytes.size() > limit)
            refuse(k("Choose a file smaller than ") + MenuSpreadsheetExport::decimalText(double(limit) / 1024 / 1024)
                   + k(" MB."));
        file = read;
    }
    m_file = *file;
    m_fileBytes = file->bytes.size();
    // A picked spreadsheet goes by its columns, so AI reading is off for it; for PDFs and pictures
    // it follows the server's capability.
    m_aiAssist = extension == u"csv" || extension == u"xlsx" ? false : aiAvailable();
    emit changed();
    // The upload starts straight after the pick. m_file stays set, so upload() can send the same
    // file again after a failure.
    co_await uploadSelected();
}

QCoro::Task<void> AdminMenuImportScreenState::submitPreparedTask(QByteArray csv)
{
    const qint64 limit = uploadLimitBytes();
    if (csv.size() > limit)
        refuse(k("Choose a file smaller than ") + MenuSpreadsheetExport::decimalText(double(limit) / 1024 / 1024)
               + k(" MB."));
    PosMemoryFile file;
    file.bytes = csv;
    file.mimeType = k("text/csv");
    m_file = file;
    m_fileBytes = csv.size();
    // Unlike a picked CSV, text prepared from speech or a link is read with AI where available.
    // The file has no name of its own, so the page shows "Menu file".
    m_aiAssist = aiAvailable();
    emit changed();
    co_await uploadSelected();
}

QCoro::Task<void> AdminMenuImportScreenState::fetchZomatoTask(QString text)
{
    QPointer<AdminMenuImportScreenState> self(this);
    const ZomatoHosts hosts = m_platform.zomatoHosts;
    const QList<ZomatoDish> dishes = co_await fetchZomatoMenu(text, hosts);
    if (!self || m_disposed)
        co_return;
    // Said here, with advice on the right link, instead of uploading a CSV without dishes.
    if (dishes.isEmpty())
        throw ZomatoMenuException(
            k("That link opened, but it did not include a menu. Use the share link from Manage outlet."));
    co_await submitPreparedTask(zomatoMenuCsv(dishes));
}

QCoro::Task<void> AdminMenuImportScreenState::uploadTask()
{
    co_await uploadSelected();
}

QCoro::Task<void> AdminMenuImportScreenState::uploadSelected()
{
    QPointer<AdminMenuImportScreenState> self(this);
    if (!m_file)
        co_return;
    const PosSession admin = session();
    // File and AI choice are copied before the first wait, so a retry sends the same request even
    // if the person clears the file or changes the switch meanwhile.
    const PosMemoryFile file = *m_file;
    const bool ai = m_aiAssist;
    PosApi *api = m_api;
    QJsonObject reply;
    std::optional<std::chrono::seconds> wait;
    try {
        reply = co_await api->menuImportUpload(admin, file, ai);
    } catch (const PosApiException &error) {
        if (error.statusCode() != 429)
            throw;
        // Waits as long as the server asks, or 5 seconds when it does not say. The wait happens
        // after the handler, where co_await is allowed.
        wait = error.retryAfter().value_or(5s);
    }
    if (wait) {
        const auto scaled = std::chrono::milliseconds(qint64(double(wait->count()) * 1000 * m_timings.scale));
        co_await display_tasks::sleepFor(scaled);
        if (!self || self->m_disposed)
            co_return;
        // The one retry after a rate limit. A second refusal leaves as an exception.
        reply = co_await api->menuImportUpload(admin, file, ai);
    }
    if (!self || m_disposed)
        co_return;
    const std::optional<qint64> id = parseId(reply.value(u"import_id"));
    if (!id)
        refuse(k("The server did not return an import ID."));
    // Must come before accept(), which emits changed(): readsWithAi() is read at that moment and
    // needs the choice for this import.
    m_uploadedAi = std::pair(*id, ai);
    // A provisional record until the server's first status reply. It has no draft rows and is
    // queued, so accept() empties the rows and plans a check in 3 seconds.
    accept(QJsonObject{{"id", *id}, {"status", "queued"}, {"filename", file.fileName}});
    m_pollFailures = 0;
}

// ---------------------------------------------------------------- status checks

void AdminMenuImportScreenState::cancelPoll()
{
    m_pollTimer.stop();
    m_pollSeconds.reset();
}

void AdminMenuImportScreenState::schedulePoll(std::chrono::seconds delay)
{
    cancelPoll();
    if (m_disposed)
        return;
    // The unscaled delay is what the page and the onPollScheduled hook are told; the factor is
    // applied to the timer alone. With a scale of 0.1, a delay of 3 seconds fires after 300 ms.
    m_pollSeconds = int(delay.count());
    if (m_timings.onPollScheduled)
        m_timings.onPollScheduled(delay);
    m_pollTimer.start(std::chrono::milliseconds(qint64(double(delay.count()) * 1000 * m_timings.scale)));
}

void AdminMenuImportScreenState::accept(const QJsonObject &record)
{
    if (m_disposed)
        return;
    m_record = record;
    // The server's rows replace the local ones entirely, so edits that have not been sent are lost
    // here. Tasks that expect new rows therefore send the draft first.
    m_rows.clear();
    for (const QJsonValue &row : record.value(u"draft_rows").toArray()) {
        if (row.isObject())
            m_rows.append(row.toObject());
    }
    cancelPoll();
    // Review waits for the person and an ended import does not change, so neither is polled. Any
    // other status is checked again in 3 seconds.
    if (!terminal() && !reviewing())
        schedulePoll(3s);
    emit changed();
}

QCoro::Task<void> AdminMenuImportScreenState::pollTask()
{
    QPointer<AdminMenuImportScreenState> self(this);
    cancelPoll();
    if (m_disposed || terminal() || reviewing())
        co_return;
    const std::optional<qint64> id = importId();
    // When an operation or another check is running, this one is put off by 3 seconds, not
    // dropped: cancelPoll() above has already removed the timer, and polling would otherwise stop
    // for good.
    if (!id || m_polling || m_busy) {
        if (id)
            schedulePoll(3s);
        co_return;
    }
    m_polling = true;
    std::exception_ptr failure;
    QJsonObject reply;
    try {
        const PosSession admin = session();
        PosApi *api = m_api;
        reply = co_await api->menuImportGet(admin, *id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    // The import may have been dropped, cancelled or replaced during the request. A reply for an
    // ID that is no longer shown, or for one that has ended here, is ignored.
    const bool current = importId() == id && !terminal();
    if (!failure && current) {
        m_pollFailures = 0;
        // A good reply also clears the "checking again" message left by an earlier failed check.
        m_error.reset();
        accept(reply);
        const QString s = textOf(reply.value(u"status")).toLower();
        if (s == u"completed" || s == u"complete") {
            // The back office's pages (Modifiers, the menu) hold the menu from before the import.
            PosAdminController::menuChangedOnServer();
            try {
                PosController *pos = controller();
                if (pos)
                    co_await pos->refreshBootstrap();
            } catch (...) {
                // The menu is live on the server; the register reloads it on its next poll.
            }
            if (!self)
                co_return;
        }
    } else if (failure && current) {
        ++m_pollFailures;
        // The delay depends on the kind of failure and on how many came in a row. No delay means
        // giving up: the error itself is shown and no timer is started. With a delay, the message
        // says that the upload is intact and checking goes on; a rate limit leaves the message as
        // it was.
        const std::optional<std::chrono::seconds> delay = menuImportRetryDelay(failure, m_pollFailures);
        if (!isRateLimit(failure)) {
            if (!delay)
                m_error = posUserFacingError(failure);
            else if (isTimeout(failure))
                m_error = k("The status check took too long. Your menu is uploaded. Checking again automatically.");
            else
                m_error = k("Unable to refresh import progress. Your menu is uploaded. Checking again automatically.");
        }
        if (delay)
            schedulePoll(*delay);
        emit changed();
    }
    m_polling = false;
}

// ---------------------------------------------------------------- draft operations

QCoro::Task<void> AdminMenuImportScreenState::editTask(int index)
{
    QPointer<AdminMenuImportScreenState> self(this);
    if (index < 0 || index >= m_rows.size() || !m_platform.editRow)
        co_return;
    QJsonObject fields;
    for (const QString &key : editKeys)
        fields.insert(key, textOf(m_rows.at(index).value(key)));
    std::optional<QJsonObject> edited;
    try {
        edited = co_await m_platform.editRow(fields);
    } catch (...) {
        edited.reset();
    }
    // The index is tested a second time, because the rows can have been replaced by a shorter list
    // while the dialog was open.
    if (!self || m_disposed || !edited || index >= m_rows.size())
        co_return;
    // Starts from the row as it is now, so that columns outside editKeys, such as the removal
    // marks, are kept.
    QJsonObject row = m_rows.at(index);
    for (const QString &key : editKeys)
        row.insert(key, textOf(edited->value(key)).trimmed());
    m_rows[index] = row;
    markEdited();
    emit changed();
}

QCoro::Task<void> AdminMenuImportScreenState::imageTask(int index)
{
    QPointer<AdminMenuImportScreenState> self(this);
    if (index < 0 || index >= m_rows.size() || !m_platform.openFile)
        co_return;
    const std::optional<QString> path = co_await m_platform.openFile(k("Images"), pictureMimes, pictureExtensions);
    if (!self || m_disposed || !path)
        co_return;
    const std::optional<qint64> id = importId();
    if (!id)
        throw PosStateError(k("No import"));
    QFile source(*path);
    if (!source.open(QIODevice::ReadOnly))
        throw PosStateError(k("The picture could not be read."));
    PosMemoryFile picture;
    picture.fileName = QFileInfo(*path).fileName();
    picture.bytes = source.readAll();
    picture.mimeType = menuImportMimeType(extensionOf(picture.fileName)).value_or(QString());

    const PosSession admin = session();
    PosApi *api = m_api;
    const QJsonArray rows = rowsArray();
    // The draft is saved before the picture for two reasons: the upload names its row by index, so
    // the server must hold the same rows in the same order, and the rows in its reply replace the
    // local ones, which would undo unsaved edits.
    co_await api->menuImportAction(admin, *id, k("draft"), rows);
    if (!self || m_disposed)
        co_return;
    const QJsonObject reply = co_await api->menuImportUpload(admin, picture, false, *id, index);
    if (!self || m_disposed)
        co_return;
    QJsonObject record = m_record.value_or(QJsonObject());
    // Only the rows are taken from the reply; ID and status stay, so the page remains in review.
    record.insert(k("draft_rows"), reply.value(u"draft_rows"));
    accept(record);
    // The new picture counts as an edit, so discarding the draft asks first.
    markEdited();
}

QString AdminMenuImportScreenState::invalidField(int index) const
{
    // Matches "12", "12.50", ".5" and "+3". Empty text, "1,200" and "1e3" do not match. The sign
    // is let through here and a value below zero is refused by the comparison further down.
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)$"));
    // An index out of range and a removed row both count as valid. refusedRow() relies on the
    // first, since m_refusedRow is -1 when nothing was refused.
    if (index < 0 || index >= m_rows.size() || isRemoved(m_rows.at(index)))
        return {};
    const QJsonObject &row = m_rows.at(index);
    if (standaloneModifier(row))
        return {}; // it names its modifier; item, category and price are not its own
    if (textOf(row.value(u"item_name")).trimmed().isEmpty())
        return k("item_name");
    if (textOf(row.value(u"category_name")).trimmed().isEmpty())
        return k("category_name");
    const QString price = textOf(row.value(u"price")).trimmed();
    if (!number.match(price).hasMatch() || price.toDouble() < 0)
        return k("price");
    return {};
}

int AdminMenuImportScreenState::firstInvalidRow() const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!invalidField(i).isEmpty())
            return i;
    }
    return -1;
}

int AdminMenuImportScreenState::refusedRow() const
{
    // The row is checked again on every read, so the mark disappears as soon as the field is
    // mended, without anyone resetting m_refusedRow.
    return reviewing() && !invalidField(m_refusedRow).isEmpty() ? m_refusedRow : -1;
}

QString AdminMenuImportScreenState::refusedField() const
{
    return invalidField(refusedRow());
}

bool AdminMenuImportScreenState::draftEdited() const
{
    // The edit mark is an import ID, not a flag, so edits to one import do not make the next one
    // look edited. has_value() is needed because two empty optionals compare equal.
    return m_editedImport.has_value() && m_editedImport == importId();
}

void AdminMenuImportScreenState::markEdited()
{
    m_editedImport = importId();
}

QCoro::Task<void> AdminMenuImportScreenState::saveTask(bool confirm)
{
    QPointer<AdminMenuImportScreenState> self(this);
    const std::optional<qint64> id = importId();
    if (!id)
        throw PosStateError(k("No import"));
    // Checked before the session and any request, and for a plain draft save as well as for
    // Confirm.
    const int bad = firstInvalidRow();
    if (bad >= 0) {
        // Shown at the row itself: the filters give way, and the view scrolls there and marks the field.
        m_refusedRow = bad;
        // run() cleared this flag when the operation began and, after the refusal below, puts the
        // text into m_error. The flag tells this message apart as one that an edit resolves.
        m_errorNeedsEdit = true;
        m_categoryFilter.reset();
        m_searchText.clear();
        emit changed();
        emit rowToFix(bad);
        const QString field = invalidField(bad);
        const QString name = textOf(m_rows.at(bad).value(u"item_name")).trimmed();
        // People count from 1: index 4 with the name Tea gives "Item 5 (Tea)".
        const QString item = k("Item ") + QString::number(bad + 1) + (name.isEmpty() ? QString() : k(" (") + name + u')');
        const QString needs = field == u"item_name"       ? k(" needs a name.")
                              : field == u"category_name" ? k(" needs a category.")
                                                          : k(" needs a price of 0 or more, such as 12.50.");
        refuse(k("Each item needs a category, name, and valid non-negative price. ") + item + needs);
    }
    const PosSession admin = session();
    PosApi *api = m_api;
    const QJsonArray rows = rowsArray();
    // Sent for Confirm too, because the confirm action carries no rows and publishes what the
    // server holds.
    const QJsonObject draft = co_await api->menuImportAction(admin, *id, k("draft"), rows);
    if (!self || m_disposed)
        co_return;
    accept(draft);
    if (!confirm) {
        if (m_platform.toast)
            m_platform.toast(k("Draft edits saved"), 4000);
        co_return;
    }
    co_await api->menuImportAction(admin, *id, k("confirm"));
    if (!self || m_disposed)
        co_return;
    QJsonObject publishing = draft;
    // The server's next status is not awaited. With "importing" set here the record counts as
    // running despite its rows, so the page leaves review for publishing and accept() starts the
    // checks that will find the end.
    publishing.insert(k("status"), k("importing"));
    accept(publishing);
}

QCoro::Task<void> AdminMenuImportScreenState::cancelTask()
{
    QPointer<AdminMenuImportScreenState> self(this);
    // A manager's edits are not thrown away on one tap.
    if (reviewing() && draftEdited() && m_platform.confirm) {
        PosConfirmRequest question;
        question.title = k("Discard draft?");
        question.message = k("Your edits to this menu draft will be lost.");
        question.confirmLabel = k("Discard");
        question.cancelLabel = k("Keep editing");
        question.destructive = true;
        const bool discard = co_await m_platform.confirm(question);
        if (!self || m_disposed || !discard)
            co_return;
    }
    // Fetched after the question, so that the import and the sign-in are tested as they are when
    // the request goes out.
    const auto [admin, id] = importContext();
    PosApi *api = m_api;
    co_await api->menuImportAction(admin, id, k("cancel"));
    if (!self || m_disposed)
        co_return;
    QJsonObject record = m_record.value_or(QJsonObject());
    // The record is kept with its new status, which makes the page show the import as discarded
    // and stops polling. Its draft rows do no harm, since an ended import is not in review.
    record.insert(k("status"), k("cancelled"));
    accept(record);
}

QCoro::Task<void> AdminMenuImportScreenState::errorsTask()
{
    QPointer<AdminMenuImportScreenState> self(this);
    const auto [admin, id] = importContext();
    PosApi *api = m_api;
    const QString report = co_await api->menuImportErrors(admin, id);
    if (!self || m_disposed)
        co_return;
    m_errorReport = report;
    emit changed();
}

// ---------------------------------------------------------------- export

QString AdminMenuImportScreenState::slug(const QString &name)
{
    // A run of other characters becomes a single dash, so there is at most one to trim at either
    // end. "Café & Grill" gives "caf-grill", and a name without any Latin letter or digit gives an
    // empty string.
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString text = name.toLower().replace(others, k("-"));
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    if (text.endsWith(u'-'))
        text.chop(1);
    return text;
}

QString AdminMenuImportScreenState::exportFileName(const QString &restaurant, const QString &branch, const QDate &date,
                                                   const QString &format, bool sampleTemplate)
{
    if (sampleTemplate)
        return k("menu-import-template.") + format;
    const QString r = restaurant.isEmpty() ? k("restaurant") : restaurant;
    const QString b = branch.isEmpty() ? k("branch") : branch;
    return k("menu-export-") + slug(r) + u'-' + slug(b) + u'-' + date.toString(k("yyyy-MM-dd")) + u'.' + format;
}

QList<MenuSheetRow> AdminMenuImportScreenState::templateRows()
{
    // The rows use the column names of the import sheet, so a filled-in template can be uploaded
    // as it is laid out.
    const auto row = [](const char *name, int price) {
        return MenuSheetRow{{k("category_name"), k("Beverages")},
                            {k("category_is_active"), true},
                            {k("item_name"), k(name)},
                            {k("item_description"), k("Sample item - replace with your menu")},
                            {k("price"), price},
                            {k("item_type"), k("veg")},
                            {k("is_available"), true}};
    };
    return {row("Tea", 20), row("Coffee", 30)};
}

QCoro::Task<std::optional<QString>> AdminMenuImportScreenState::saveMenuExport(QByteArray bytes, QString suggestedName,
                                                                               QString mimeType)
{
    Q_UNUSED(mimeType);
    // An empty result means that nothing was written because nobody chose a path. A failed write
    // throws PosStateError instead, so exportTask can tell the two apart.
    if (!m_platform.saveFile)
        co_return std::nullopt;
    const std::optional<QString> path = co_await m_platform.saveFile(suggestedName);
    if (!path)
        co_return std::nullopt;
    // A failed write keeps the file that was there.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PosStateError(k("The file could not be saved: ") + file.errorString());
    const QString chosen = *path;
    co_return chosen;
}

QCoro::Task<void> AdminMenuImportScreenState::exportTask(QString format, MenuExportOptions options,
                                                         bool sampleTemplate)
{
    QPointer<AdminMenuImportScreenState> self(this);
    QList<MenuSheetRow> rows;
    if (sampleTemplate) {
        rows = templateRows();
    } else {
        const PosSession admin = session();
        PosApi *api = m_api;
        const QJsonObject menu = co_await api->fetchMenuExportData(admin);
        if (!self || m_disposed)
            co_return;
        rows = MenuSpreadsheetExport::rows(menu, options);
    }
    // Any format other than xlsx is written as CSV.
    const bool xlsx = format == u"xlsx";
    const QByteArray bytes = xlsx ? MenuSpreadsheetExport::excel(rows) : MenuSpreadsheetExport::csv(rows);
    const QDate today = m_platform.today ? m_platform.today() : QDate::currentDate();
    const PosController *pos = controller();
    // The signed-in names also when the register has not been opened yet (no bootstrap).
    const QString name = exportFileName(pos ? pos->restaurantName() : QString(), pos ? pos->branchName() : QString(),
                                        today, format, sampleTemplate);
    const QString mime =
        xlsx ? k("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet") : k("text/csv");
    std::optional<QString> path;
    QString failure;
    try {
        const std::optional<QString> written = co_await saveMenuExport(bytes, name, mime);
        // path stays empty both after a cancel and after a failed write, which is what keeps the
        // "Saved" message below from appearing.
        path = written;
    } catch (const PosStateError &error) {
        // Only the failed save is caught, to be told in a toast. Errors of other types go on to
        // run() and its message line.
        failure = error.message();
    }
    if (!self || m_disposed)
        co_return;
    // Said where the export was asked for: the page's message line may lie out of sight.
    if (!failure.isEmpty()) {
        if (!m_platform.toast)
            refuse(failure);
        m_platform.toast(failure, 6000);
    }
    if (!path)
        co_return;
    // The name the person gave it, which need not be the one proposed.
    if (m_platform.toast)
        m_platform.toast(k("Saved ") + QFileInfo(*path).fileName(), 4000);
}
