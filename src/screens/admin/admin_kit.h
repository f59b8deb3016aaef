#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

#include <QCoroTask>

#include "widgets/pos_overlay_presenter.h"

// What a back-office chip shows: its label and the status word whose
// colour pair (posStatusColors) it takes.
struct AdminChipLook
{
    QString label;
    QString colourKey;
    bool operator==(const AdminChipLook &) const = default;
};

// The shared rules of the back-office controls and layouts.
namespace admin_kit {

// "out_for_delivery" -> "Out for delivery"; the rest of the text is kept.
QString titleCase(const QString &text);
AdminChipLook statusChip(const QString &status);
AdminChipLook paymentChip(const QString &paymentStatus);
// The toolbar stacks its leading control over the actions below 600 px, when asked to.
bool toolbarStacks(qreal barWidth, bool stackFlag);
// Back-office panels open beside the content from 960 px, else as a sheet.
PosOverlayForm panelForm(qreal windowWidth);
int hubColumns(qreal width);
int timeSlotColumns(qreal width);
qreal gridCardWidth(qreal width, int columns); // 14 px sides, 12 px gaps
qreal menuSheetWidth(qreal windowWidth);
// A count in words through the text keys: key + "One" for 1 ("1 item"), else
// key ("{n} items"); extra holds the text's other placeholders.
QString countText(const char *key, const char *one, const char *many, qsizetype n,
                  QMap<QString, QString> extra = {});

} // namespace admin_kit

// Opens back-office content as a side panel (from 960 px) or as a sheet at
// most 560 px wide and 90 % of the sheet height; the content's "sidePanel"
// property tells it which. done gets the closing value, or nothing.
void showAdminPanel(const QUrl &content, QVariantMap properties, qreal width, PosOverlayPresenter::Done done,
                    std::optional<qreal> windowWidth = std::nullopt);

// The same rules for QML ("AdminKit").
class AdminKit : public QObject
{
    Q_OBJECT

public:
    static AdminKit *instance();

    // {label, background, foreground}
    Q_INVOKABLE QVariantMap statusChip(const QString &status) const;
    Q_INVOKABLE QVariantMap paymentChip(const QString &paymentStatus) const;
    Q_INVOKABLE QString titleCase(const QString &text) const { return admin_kit::titleCase(text); }
    Q_INVOKABLE bool toolbarStacks(qreal width, bool stack) const { return admin_kit::toolbarStacks(width, stack); }
    Q_INVOKABLE int hubColumns(qreal width) const { return admin_kit::hubColumns(width); }
    Q_INVOKABLE int timeSlotColumns(qreal width) const { return admin_kit::timeSlotColumns(width); }
    Q_INVOKABLE qreal gridCardWidth(qreal width, int columns) const { return admin_kit::gridCardWidth(width, columns); }
    Q_INVOKABLE qreal menuSheetWidth(qreal windowWidth) const { return admin_kit::menuSheetWidth(windowWidth); }
    Q_INVOKABLE QString itemCount(int n) const
    {
        return admin_kit::countText("adminMenuItemCount", "1 item", "{n} items", n);
    }

private:
    explicit AdminKit(QObject *parent = nullptr);
    static QVariantMap chipColours(const AdminChipLook &look);
};

class PosAdminController;
class PosRowModel;
class PosController;

// Calls redraw, in owner's context, whenever the back-office controller, the
// register controller or the language changes.
void adminRedrawOn(QObject *owner, PosAdminController *controller, PosController *posController,
                   std::function<void()> redraw);

// Puts each value as the one role of a row, updating rows in place so a
// view keeps its delegates and scroll position over a refresh; another list
// (a page or filter of its own) replaces them and starts at its top.
// moreAfter: the values are one page of a longer list.
void adminSetRows(PosRowModel &model, const QVariantList &values, bool anotherList = false, bool moreAfter = false);

// A menu picture's full address, resolved against the server like the register's.
QString adminMediaUrl(const PosAdminController *controller, const std::optional<QString> &path);

// Where a back-office form stands with its submit step.
struct AdminFormSave
{
    bool saving = false;
    bool saved = false;
    QString error; // why the last submit was not taken
};

// Runs a form's submit step (none: saved at once), keeping `save` up to date
// and emitting the form's changed() as it moves and saved() once the server
// has it; true when saved. Stops quietly when the form is gone meanwhile.
QCoro::Task<bool> adminSubmitForm(QObject *form, AdminFormSave *save, std::function<QCoro::Task<QString>()> send);
// A form's submit from QML: the answer is the form's own to show.
void adminStartSubmit(QCoro::Task<bool> submitting);

// After a save a form waited for: empty when it went through, else the
// controller's word for it, taken off the page (the open form says it), or
// the fallback when the controller gave none.
QString adminSaveRefusal(PosAdminController *controller, bool saved, const QString &fallback);

// The restaurant's currency for the menu's prices; "USD" before a bootstrap.
QString adminMenuCurrency(const PosAdminController *controller);

// The current window's width (0 without a window).
qreal adminWindowWidth();

// A form about to close: at once when nothing in it is unsaved, else only
// after a yes to "Discard changes?"; a tap beside it drops nothing typed.
void adminAskToLeave(QObject *form, bool unsaved, std::function<void()> leave);

// While the back office says the server could not be reached, it quietly
// asks again now and then; the word goes by itself once the server answers,
// with nothing of the page moved.
class AdminServerRecheck : public QObject
{
public:
    static constexpr std::chrono::milliseconds defaultInterval{5000};

    explicit AdminServerRecheck(QObject *parent = nullptr);
    void watch(PosAdminController *controller);
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    bool waiting() const { return m_timer.isActive(); }

private:
    void follow();
    static QCoro::Task<void> askAgain(QPointer<AdminServerRecheck> self);

    QPointer<PosAdminController> m_controller;
    QMetaObject::Connection m_connection;
    QTimer m_timer;
    bool m_asking = false;
};
