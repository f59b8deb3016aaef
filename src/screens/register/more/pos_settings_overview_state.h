#pragma once

#include <QObject>
#include <QSet>
#include <QVariantList>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "screens/register/more/pos_more_menu_sections.h"
#include "services/printing/print_serial_chain.h"

// The settings overview: eight fixed categories over the sections it is given
// (one a category, in category order), collapsed at start, with the entries
// this device hides ("pos_more_hidden_options") left out until "Customize"
// lists them all with boxes. A chosen entry comes out as selected(id).
class PosSettingsOverviewState : public QObject
{
    Q_OBJECT
    // [{title, items: [item map]}], as PosMoreMenuSection::toVariant gives them.
    Q_PROPERTY(QVariantList sections READ sectionsVariant WRITE setSectionsVariant NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    // [{position, title, subtitle, icon, expanded, entries: [{id, icon, label, subtitle, enabled, shown}]}]
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool customizing READ customizing NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool compactHeader READ compactHeader NOTIFY changed)

public:
    struct Category
    {
        const char *title;
        const char *subtitle;
        const char *icon;
    };
    static const Category categoryTable[8];

    // The stored hidden ids; a failure leaves the overview not loaded.
    using Loader = std::function<QCoro::Task<QSet<QString>>()>;
    using Saver = std::function<QCoro::Task<void>(QSet<QString>)>;

    explicit PosSettingsOverviewState(QObject *parent = nullptr);
    ~PosSettingsOverviewState() override;

    // Before start(); tests put their own store in place.
    void setStore(Loader load, Saver save);
    // Reads the hidden ids once; the QML side calls it when shown.
    Q_INVOKABLE void start();

    void setSections(const QList<PosMoreMenuSection> &sections);
    QVariantList sectionsVariant() const { return m_sectionsVariant; }
    void setSectionsVariant(const QVariantList &sections);
    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);

    QVariantList categories() const;
    bool customizing() const { return m_customizing; }
    bool loaded() const { return m_loaded; }
    bool compactHeader() const { return m_windowWidth < 480; }
    QSet<QString> hiddenIds() const { return m_hidden; }
    bool isExpanded(int position) const { return m_customizing || m_expanded.contains(position); }

    Q_INVOKABLE void toggleCategory(int position);
    // Only once loaded.
    Q_INVOKABLE void toggleCustomizing();
    Q_INVOKABLE void toggleItem(const QString &id);
    // A tap on an entry row: a box while customizing, else the entry when enabled.
    Q_INVOKABLE void tapEntry(const QString &id);
    Q_INVOKABLE void signOut() { emit selected(QStringLiteral("logout")); }

    // Completes when every save asked for so far has been written.
    QCoro::Task<void> savesSettled();

signals:
    void changed();
    void selected(const QString &id);

private:
    QCoro::Task<void> loadCustomization();
    QCoro::Task<void> save(QSet<QString> ids);

    QVariantList m_sectionsVariant;
    qreal m_windowWidth = 1024;
    QSet<int> m_expanded;
    QSet<QString> m_hidden;
    bool m_customizing = false;
    bool m_loaded = false;
    bool m_started = false;
    std::shared_ptr<bool> m_lifetime = std::make_shared<bool>(true);
    Loader m_load;
    Saver m_save;
    PrintSerialChain m_saveChain;
};
