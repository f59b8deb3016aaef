#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/admin_models.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_menu_rules.h"
#include "widgets/pos_standard_dialogs.h"

class PosAdminController;

// The modifier form's fields; Save ends with an AdminModifierEditResult. With
// a submit step the form stays open until the server has taken the group, so
// a failed save keeps everything typed and says why.
class AdminModifierEditForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isCreate READ isCreate CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY changed)
    Q_PROPERTY(QString minText READ minText WRITE setMinText NOTIFY changed)
    Q_PROPERTY(QString maxText READ maxText WRITE setMaxText NOTIFY changed)
    Q_PROPERTY(QVariantList options READ optionList NOTIFY optionsChanged)
    // Something typed or chosen that the server does not hold yet.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)

public:
    struct Draft
    {
        std::optional<qint64> id;
        QString name;
        QString price = QStringLiteral("0");
        bool available = true;
        QString priceNote; // why Save did not take the price ±
    };

    // Sends the answer; empty text when the server took it, else why not.
    using Submit = std::function<QCoro::Task<QString>(AdminModifierEditResult)>;

    explicit AdminModifierEditForm(std::optional<AdminMenuModifier> group = std::nullopt,
                                   std::function<void(QString)> errorToast = {}, Submit submit = {},
                                   QObject *parent = nullptr);

    bool isCreate() const { return m_create; }
    QString name() const { return m_name; }
    void setName(const QString &text);
    bool required() const { return m_required; }
    void setRequired(bool on);
    QString minText() const { return m_min; }
    void setMinText(const QString &text);
    QString maxText() const { return m_max; }
    void setMaxText(const QString &text);
    const QList<Draft> &drafts() const { return m_options; }
    QVariantList optionList() const;

    Q_INVOKABLE void addOption();
    Q_INVOKABLE void removeOption(int index);
    Q_INVOKABLE void setOptionName(int index, const QString &text);
    Q_INVOKABLE void setOptionPrice(int index, const QString &text);
    Q_INVOKABLE void setOptionAvailable(int index, bool on);
    Q_INVOKABLE bool save();
    std::optional<AdminModifierEditResult> result() const { return m_result; }
    // Save, then the submit step; true once the group is saved and the form may close.
    QCoro::Task<bool> submitAsync();
    Q_INVOKABLE void submit();
    bool saving() const { return m_save.saving; }
    QString saveError() const { return m_save.error; }
    bool isSaved() const { return m_save.saved; }
    bool unsaved() const { return !m_save.saved && entries() != m_initial; }
    // Leaving a form with unsaved entries asks first; leave() follows a yes, or at once.
    Q_INVOKABLE void askToLeave();
    // The panel has closed: a save still running changes nothing here.
    void close() { m_open = false; }

signals:
    void changed();
    // The group is saved: the panel closes.
    void saved();
    void optionsChanged();
    // The panel may close: nothing unsaved, or the person chose to drop it.
    void leave();
    // Save refused option `index`'s price ±; its field says why.
    void priceRefused(int index);

private:
    bool m_create = true;
    QString m_name;
    bool m_required = false;
    QString m_min = QStringLiteral("0");
    QString m_max;
    QList<Draft> m_options;
    std::function<void(QString)> m_toast;
    Submit m_submit;
    std::optional<AdminModifierEditResult> m_result;
    AdminFormSave m_save;
    QVariantList m_initial;
    QVariantList entries() const;
    bool m_open = true;
};

// The modifier groups page over the back office's controller.
class AdminModifiersState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *controller READ controllerObject CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed) // spinner, error, list
    Q_PROPERTY(QString emptyKind READ emptyKind NOTIFY changed) // "", none, nomatch
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool mutating READ mutating NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    struct Neighbours
    {
        // Shows the form until it is saved through the submit step or closed.
        std::function<QCoro::Task<void>(std::optional<AdminMenuModifier>, AdminModifierEditForm::Submit)> edit;
        std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;

        static Neighbours standard();
    };

    explicit AdminModifiersState(PosAdminController *controller = nullptr, QObject *parent = nullptr);
    AdminModifiersState(PosAdminController *controller, Neighbours neighbours, QObject *parent = nullptr);
    ~AdminModifiersState() override;
    void dispose();
    // Takes the unreachable-server word away by itself once the server answers.
    AdminServerRecheck &serverRecheck() { return m_recheck; }

    QObject *controllerObject() const;
    QString query() const { return m_query; }
    void setQuery(const QString &text);
    QString view() const;
    QString emptyKind() const;
    QString summary() const;
    QVariantList cards() const;
    bool canEdit() const;
    bool mutating() const;
    bool loading() const;
    QString error() const;
    QString currency() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh();
    // The error pane's Retry: the error goes first, so a good reload shows the list again.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void clearError();
    Q_INVOKABLE void edit(int groupId); // -1: new
    Q_INVOKABLE void remove(int groupId);

    QCoro::Task<void> editAsync(std::optional<qint64> groupId);
    QCoro::Task<void> removeAsync(qint64 groupId);

signals:
    void changed();

private:
    std::optional<AdminMenuModifier> findGroup(qint64 id) const;
    static QCoro::Task<QString> submitEdit(QPointer<AdminModifiersState> self, std::optional<AdminMenuModifier> group,
                                           AdminModifierEditResult result);

    QPointer<PosAdminController> m_controller;
    Neighbours m_neighbours;
    QString m_query;
    bool m_started = false;
    AdminServerRecheck m_recheck;
    bool m_disposed = false;
};

// The form in a back-office panel, open until saved through submit or closed.
QCoro::Task<void> showAdminModifierEditDialog(std::optional<AdminMenuModifier> group,
                                              AdminModifierEditForm::Submit submit);
