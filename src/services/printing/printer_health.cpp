/*
 * Judges whether a printer can take a job and sorts printing failures by their wording. Failure
 * texts are reduced to a small set of issue words, and the blocking rules, labels and messages all
 * work from those words. For thrown errors, printingFailureText first extracts the text, and the
 * phrase tests then run on it in lower case. The phrases and issue words are therefore a shared
 * vocabulary: a word added in one place also needs its label, message and blocking rule
 * considered.
 */
#include "services/printing/printer_health.h"

#include <QHash>

#include "services/pos_api.h"
#include "services/printing/print_skipped.h"
#include "utils/pos_errors.h"

namespace {

// The needles must be lower case, because the text passed in already is.
bool containsAny(const QString &lower, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *needle : needles) {
        if (lower.contains(QStringView(needle)))
            return true;
    }
    return false;
}

} // namespace

// Words are compared whole. Low paper is left out of the list, since the printer still prints with
// it.
bool PrinterHealth::holdsBlockingIssue(const QStringList &issues)
{
    // A paused, refusing or holding queue takes no paper either: a job sent
    // to it would fail, or wait there unseen.
    for (const char *word : {"paper_out", "offline", "missing", "paused", "stopped", "rejecting", "held"}) {
        if (issues.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The issues are looked at before the state: attention with ["paper_low"] prints again, attention
// with ["held"] does not.
bool PrinterHealth::printsAgain() const
{
    if (holdsBlockingIssue(issues))
        return false;
    return state == PrinterHealthState::ready || state == PrinterHealthState::attention;
}

bool PrinterHealth::blocksPrinting() const
{
    if (holdsBlockingIssue(issues))
        return true;
    switch (state) {
    case PrinterHealthState::none:
    case PrinterHealthState::missing:
    case PrinterHealthState::notPrintable:
    case PrinterHealthState::error:
        return true;
    case PrinterHealthState::unsupported:
    case PrinterHealthState::attention:
    case PrinterHealthState::ready:
        return false;
    }
    // Reached only by a value outside the enum, which counts as blocking. With no default branch
    // above, a compiler can warn when a new state is left out of the switch.
    return true;
}

PrinterHealth PrinterHealth::copyWith(std::optional<PrinterHealthState> newState,
                                     std::optional<QStringList> newIssues, std::optional<QString> newMessage,
                                     std::optional<QDateTime> newCheckedAt, bool newTestPrint) const
{
    PrinterHealth copy = *this;
    if (newState)
        copy.state = *newState;
    if (newIssues)
        copy.issues = *newIssues;
    // These three are overwritten even with nothing, so a caller who wants to keep the old message
    // or time must pass it in again.
    copy.message = std::move(newMessage);
    copy.checkedAt = std::move(newCheckedAt);
    copy.testPrint = newTestPrint;
    return copy;
}

QString PrinterHealth::statusLabel() const
{
    switch (state) {
    case PrinterHealthState::unsupported:
        return QStringLiteral("Unsupported");
    case PrinterHealthState::none:
        return QStringLiteral("Not selected");
    case PrinterHealthState::missing:
        return QStringLiteral("Disconnected");
    case PrinterHealthState::notPrintable:
        return QStringLiteral("Needs setup");
    case PrinterHealthState::attention:
        // Only the first issue is shown, so the order of the list matters.
        return issueLabel(issues.isEmpty() ? QStringLiteral("attention") : issues.first());
    case PrinterHealthState::ready:
        return QStringLiteral("Ready");
    case PrinterHealthState::error:
        return QStringLiteral("Error");
    }
    return QStringLiteral("Error");
}

QString PrinterHealth::issueLabel(const QString &issue)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("paper_out"), QStringLiteral("Paper out")},
        {QStringLiteral("paper_low"), QStringLiteral("Paper low")},
        {QStringLiteral("cover_open"), QStringLiteral("Cover open")},
        {QStringLiteral("jam"), QStringLiteral("Paper jam")},
        {QStringLiteral("offline"), QStringLiteral("Offline")},
        {QStringLiteral("paused"), QStringLiteral("Paused")},
        {QStringLiteral("stopped"), QStringLiteral("Paused")},
        {QStringLiteral("rejecting"), QStringLiteral("Not accepting jobs")},
        {QStringLiteral("held"), QStringLiteral("Jobs held")},
        {QStringLiteral("supply"), QStringLiteral("Supply low")},
        {QStringLiteral("missing"), QStringLiteral("Not found")},
    };
    // Words without an entry, "attention" among them, get this general label.
    return labels.value(issue, QStringLiteral("Needs attention"));
}

// Collects the words in the fixed order of the tests, not in the order of the text: "Printer
// offline, out of paper" gives ["paper_out", "offline"], so a label made from the first issue
// speaks of paper.
QStringList PrinterHealth::issuesFromErrorMessage(const QString &message)
{
    const QString lower = message.toLower();
    QStringList issues;
    const auto add = [&issues](const char *word) {
        const QString issue = QString::fromLatin1(word);
        if (!issues.contains(issue))
            issues.append(issue);
    };
    if (containsAny(lower, {u"media-empty", u"media-needed", u"out of paper", u"paper out", u"no paper",
                            u"paper roll is finished"}))
        add("paper_out");
    if (containsAny(lower, {u"media-low", u"paper low"}))
        add("paper_low");
    if (containsAny(lower, {u"cover", u"door open"}))
        add("cover_open");
    if (lower.contains(u"jam"))
        add("jam");
    if (containsAny(lower, {u"offline", u"not responding"}))
        add("offline");
    if (containsAny(lower, {u"paused", u"stopped"}))
        add("paused");
    if (containsAny(lower, {u"not accepting jobs", u"rejecting jobs"}))
        add("rejecting");
    if (containsAny(lower, {u"holds the job", u"jobs held"}))
        add("held");
    if (issues.isEmpty())
        add("attention");
    return issues;
}

// Picks one message by the order of these tests, whatever the order of the list: ["offline",
// "paper_out"] speaks of paper. Words without a test here, such as "missing", end at the fallback.
QString PrinterHealth::messageForIssues(const QStringList &issues, const std::optional<QString> &fallback)
{
    const auto has = [&issues](const char *word) { return issues.contains(QLatin1String(word)); };
    if (has("paper_out"))
        return QString::fromUtf8("Paper out \u2014 load paper and clear the printer error.");
    if (has("paper_low"))
        return QString::fromUtf8("Paper is low \u2014 refill soon.");
    if (has("cover_open"))
        return QStringLiteral("Printer cover is open.");
    if (has("jam"))
        return QString::fromUtf8("Paper jam \u2014 clear the path and try again.");
    if (has("offline"))
        return QString::fromUtf8("Printer is offline \u2014 check power and cable.");
    if (has("rejecting"))
        return QString::fromUtf8("Printer queue is not accepting jobs \u2014 let it accept jobs in system printer "
                                 "settings.");
    if (has("paused") || has("stopped"))
        return QString::fromUtf8("Printer queue is paused \u2014 resume it in system printer settings.");
    if (has("held"))
        return QString::fromUtf8("Print jobs are held \u2014 the printer is not taking them. Check its power and "
                                 "cable.");
    if (has("supply"))
        return QStringLiteral("Printer supply is low or empty.");
    return fallback.value_or(QStringLiteral("Printer needs attention."));
}

// Rethrows the stored exception to learn its type and copies the text out while the exception is
// alive. A null error or a thrown object of unknown type gives an empty text, which matches none
// of the phrase tests.
QString printingFailureText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const PosApiException &failure) {
        return failure.message();
    } catch (const PosError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return {};
    }
}

// Decides by type first, then by HTTP status, and by wording last.
bool isPrintingDisabled(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PrintSkipped &) {
        return true;
    } catch (const PosApiException &failure) {
        if (const std::optional<int> status = failure.statusCode()) {
            // Only client errors other than 401 and 403 go on to the wording: a 404 saying "No
            // print object" counts as disabled, a 500 or 403 with the same words does not. A
            // failure without a status is judged by its wording alone.
            if (*status == 401 || *status == 403 || *status < 400 || *status > 499)
                return false;
        }
    } catch (...) {
    }
    const QString lower = printingFailureText(error).toLower();
    if (containsAny(lower, {u"no print object", u"no printable content", u"customer and counter receipts are disabled"}))
        return true;
    // All three parts are needed: "Nothing to print: kitchen tickets are disabled" matches,
    // "Nothing to print" alone does not.
    return lower.contains(u"nothing to print") && lower.contains(u"disabled")
        && containsAny(lower, {u"receipt", u"kot", u"kitchen"});
}

bool isKotNotReadyText(const QString &text)
{
    const QString lower = text.toLower();
    return containsAny(lower, {u"no kot slips", u"kot is not available", u"not available yet"})
        || (lower.contains(u"no printable") && lower.contains(u"kot"));
}

// The word pairs match in either order and with words between them, so "Configure a receipt
// printer" counts.
bool isPrinterMissingText(const QString &text)
{
    const QString lower = text.toLower();
    return containsAny(lower, {u"no printer selected", u"select a printer", u"printer is not set", u"no receipt printer"})
        || (lower.contains(u"configure") && lower.contains(u"printer"))
        || (lower.contains(u"missing") && lower.contains(u"printer"));
}

// The two other causes are ruled out first because their texts overlap with the phrases below: "No
// printer selected" contains "no printer", yet it calls for choosing a printer, not for
// reconnecting one.
bool isPrinterDisconnectedText(const QString &text)
{
    if (isKotNotReadyText(text) || isPrinterMissingText(text))
        return false;
    const QString lower = text.toLower();
    if (PrinterHealth::issuesFromErrorMessage(lower).contains(QStringLiteral("offline")))
        return true;
    // The word pair catches looser wording such as "Could not connect to the printer".
    return containsAny(lower, {u"not found", u"disconnected", u"not connected", u"unable to connect", u"no printer"})
        || (lower.contains(u"connect") && lower.contains(u"printer"));
}

bool isPrinterPaperOutText(const QString &text)
{
    return PrinterHealth::issuesFromErrorMessage(text).contains(QStringLiteral("paper_out"));
}

// Like the three wrappers after it, answers false for a null error, whose text is empty.
bool isKotNotReady(const std::exception_ptr &error)
{
    return isKotNotReadyText(printingFailureText(error));
}

bool isPrinterMissing(const std::exception_ptr &error)
{
    return isPrinterMissingText(printingFailureText(error));
}

bool isPrinterDisconnected(const std::exception_ptr &error)
{
    return isPrinterDisconnectedText(printingFailureText(error));
}

bool isPrinterPaperOut(const std::exception_ptr &error)
{
    return isPrinterPaperOutText(printingFailureText(error));
}
