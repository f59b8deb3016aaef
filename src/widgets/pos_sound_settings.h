#pragma once

#include <QObject>
#include <QVariantList>

#include <QCoroTask>

#include <chrono>
#include <memory>

// The "Sound settings" dialog of the register (new-order and tap tabs, the
// customer display switch) or, with `kitchen`, the "Kitchen sound" dialog.
// Every change is saved at once through the process's sound-cue engine; a
// picked tone is previewed with a spinner on its row.
class PosSoundSettingsState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool kitchen READ kitchen WRITE setKitchen NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool paneEnabled READ paneEnabled NOTIFY changed)
    Q_PROPERTY(QString paneSwitchTitle READ paneSwitchTitle NOTIFY changed)
    // [{id, label, chosen, previewing}] of the open pane.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString previewing READ previewing NOTIFY changed)
    Q_PROPERTY(bool customerVoiceEnabled READ customerVoiceEnabled NOTIFY changed)

public:
    // How long the register's spinner stays after a preview has played.
    static constexpr std::chrono::milliseconds previewHold{350};

    explicit PosSoundSettingsState(QObject *parent = nullptr);
    ~PosSoundSettingsState() override;

    bool kitchen() const { return m_kitchen; }
    void setKitchen(bool kitchen);
    int tab() const { return m_tab; }
    void setTab(int tab);
    bool paneEnabled() const;
    QString paneSwitchTitle() const;
    QVariantList rows() const;
    QString previewing() const { return m_previewing; }
    bool customerVoiceEnabled() const;

    // Loads the stored values; the QML side calls it when the dialog opens.
    Q_INVOKABLE void start();
    Q_INVOKABLE void setPaneEnabled(bool on);
    Q_INVOKABLE void setCustomerVoiceEnabled(bool on);
    Q_INVOKABLE void pickTone(const QString &toneId);

    // Awaitable forms of the entries above, for tests.
    QCoro::Task<void> load();
    QCoro::Task<void> pick(QString toneId);
    void setPreviewHoldForTesting(std::chrono::milliseconds hold) { m_hold = hold; }

signals:
    void changed();

private:
    QCoro::Task<void> preview(QString toneId);
    QCoro::Task<void> switchPane(bool on);
    QCoro::Task<void> switchCustomerVoice(bool on);

    bool m_kitchen = false;
    int m_tab = 0;
    QString m_previewing;
    std::chrono::milliseconds m_hold = previewHold;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Open their dialogs; complete when closed. Every change is saved by then.
QCoro::Task<void> showPosSoundSettingsDialog();
QCoro::Task<void> showKitchenSoundSettingsDialog();
