#pragma once

#include <QVariantMap>

#include "models/menu.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/waiter/waiter_screen_state.h"

class PosRegisterWorkspaceState;

// Waiter order entry: the table's ticket in the register controller's cart,
// the item tap, and the send flow through the order preview (a full page over
// this screen) to the kitchen or the held list.
class WaiterOrderEntryState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
    Q_PROPERTY(QString sentNotice READ sentNotice NOTIFY changed) // "" nothing sent yet
    Q_PROPERTY(bool previewOpen READ previewOpen NOTIFY changed)
    Q_PROPERTY(QVariantMap preview READ preview NOTIFY changed)

public:
    using PreviewOpener = std::function<QCoro::Task<std::optional<QString>>(QVariantMap)>;
    using KotSentOpener = std::function<QCoro::Task<void>(QString, QString, QString)>;
    using OptionsOpener = std::function<QCoro::Task<void>(MenuItem)>;

    explicit WaiterOrderEntryState(QObject *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    int itemCount() const;
    QString sentNotice() const;
    bool previewOpen() const { return m_previewOpen; }
    QVariantMap preview() const { return m_preview; }

    // The copy of the ticket the preview shows.
    static QVariantMap previewData(const PosController &controller);

    // Gives the workspace this screen's tap and primary action.
    Q_INVOKABLE void attachWorkspace(QObject *workspace);
    Q_INVOKABLE void close();
    Q_INVOKABLE void sendKot();
    // The preview page's answer; "" for system back.
    Q_INVOKABLE void answerPreview(const QString &result);

    QCoro::Task<void> tapItemAsync(MenuItem item);
    QCoro::Task<void> sendKotAsync();

    void setPreviewOpener(PreviewOpener opener) { m_previewOpener = std::move(opener); }
    void setKotSentOpener(KotSentOpener opener) { m_kotSentOpener = std::move(opener); }
    void setOptionsOpener(OptionsOpener opener) { m_optionsOpener = std::move(opener); }

signals:
    void closeRequested();
    void previewAnswered();

private:
    QCoro::Task<std::optional<QString>> openPreviewPage(QVariantMap data);

    bool m_previewOpen = false;
    QVariantMap m_preview;
    std::optional<QString> m_previewAnswer;
    std::optional<std::pair<QString, QString>> m_sentHeader; // title, subtitle
    PreviewOpener m_previewOpener;
    KotSentOpener m_kotSentOpener;
    OptionsOpener m_optionsOpener;
};
