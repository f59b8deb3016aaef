#include "widgets/pos_scan_to_print_dialog.h"

#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include <functional>

#include "screens/payment/sheet_await.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

const QUrl scanToPrintUrl(QStringLiteral("qrc:/widgets/PosScanToPrintDialog.qml"));

} // namespace

QCoro::Task<std::optional<QString>> showPosScanToPrintDialog()
{
    using Answer = std::optional<QString>;
    std::function<void(std::function<void(Answer)>)> start = [](std::function<void(Answer)> done) {
        PosOverlayPresenter *presenter = PosOverlayPresenter::instance();
        if (!presenter || !presenter->hostAttached()) {
            done(std::nullopt);
            return;
        }
        presenter->open(PosOverlayForm::dialog, scanToPrintUrl, QVariantMap(), 0, true,
                        [done](const std::optional<QVariant> &result) {
                            if (!result || result->typeId() != QMetaType::QString) {
                                done(std::nullopt);
                                return;
                            }
                            done(PosScanToPrintDialogState::submission(result->toString()));
                        });
    };
    const Answer answer = co_await awaitSheetAnswer<Answer>(std::move(start));
    co_return answer;
}

PosScanToPrintDialogState::PosScanToPrintDialogState(QObject *parent)
    : QObject(parent)
{
}

void PosScanToPrintDialogState::setText(const QString &text)
{
    // The field shows the code once, as a scanner or a cashier types it
    // after the prefix it opens with.
    const QString shown = withoutOpeningPrefix(text);
    if (m_text == shown)
        return;
    m_text = shown;
    emit changed();
}

QString PosScanToPrintDialogState::withoutOpeningPrefix(const QString &text)
{
    // A whole code typed or scanned after the prefix the field opens with
    // ("ORD-ORD-1002", "ORD-https://…") is that code.
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(prefix))
        return text;
    const QString rest = trimmed.mid(prefix.size()).trimmed();
    static const QRegularExpression wholeCode(QStringLiteral("^(ORD[-_]|[a-z][a-z0-9+.-]*://)"),
                                              QRegularExpression::CaseInsensitiveOption);
    return wholeCode.match(rest).hasMatch() ? rest : text;
}

std::optional<QString> PosScanToPrintDialogState::submission(const QString &text)
{
    const QString trimmed = withoutOpeningPrefix(text).trimmed();
    // Only the untouched prefix is refused; "ord-" is a code like any other.
    if (trimmed.isEmpty() || trimmed == prefix)
        return std::nullopt;
    return trimmed;
}

QVariant PosScanToPrintDialogState::submitValue() const
{
    const std::optional<QString> value = submission(m_text);
    return value ? QVariant(*value) : QVariant();
}
