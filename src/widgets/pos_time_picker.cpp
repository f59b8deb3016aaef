/*
 * Opens the shared picker as an overlay dialog and turns its text answer back into a time for the
 * caller's callback.
 */
#include "widgets/pos_time_picker.h"

#include <QUrl>
#include <QVariant>

#include "widgets/pos_overlay_presenter.h"

std::optional<QTime> posTimePickerAnswer(const std::optional<QVariant> &answer)
{
    if (!answer)
        return std::nullopt;
    // Text that is no time of day parses to an invalid QTime: "24:10" gives no choice.
    const QTime time = QTime::fromString(answer->toString(), QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

void showPosTimePicker(QTime initial, const QString &title, std::function<void(std::optional<QTime>)> done)
{
    // An invalid QTime has hour() and minute() of -1, which must not reach the dialog.
    const QTime start = initial.isValid() ? initial : QTime(23, 59);
    const QVariantMap properties{{QStringLiteral("hour"), start.hour()},
                                 {QStringLiteral("minute"), start.minute()},
                                 {QStringLiteral("title"), title}};
    PosOverlayPresenter::instance()->open(
        PosOverlayForm::dialog, QUrl(QStringLiteral("qrc:/widgets/PosTimePickerDialog.qml")), properties, 0, true,
        [done = std::move(done)](const std::optional<QVariant> &result) { done(posTimePickerAnswer(result)); });
}
