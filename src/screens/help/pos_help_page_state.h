#pragma once

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

#include "screens/help/pos_help_articles.h"

// "Help & guide": the search over the six articles and the article shown.
// Typing changes only the query; the selection stays, so an article hidden
// by a search comes back once the search no longer hides it.
class PosHelpPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool twoPanes READ twoPanes NOTIFY changed)
    // [{id, title, summary, icon}] of the matching articles.
    Q_PROPERTY(QVariantList topics READ topics NOTIFY changed)
    // {id, title, summary, sections: [{title, paragraphs}]}, or empty.
    Q_PROPERTY(QVariantMap shown READ shown NOTIFY changed)
    Q_PROPERTY(QString shownId READ shownId NOTIFY changed)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    static constexpr qreal twoPaneWidth = 920;

    explicit PosHelpPageState(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString selectedId() const { return m_selected; }
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool twoPanes() const { return m_width >= twoPaneWidth; }

    QList<PosHelpArticle> visible() const;
    // The selected article when it is visible, else the first visible one.
    std::optional<PosHelpArticle> shownArticle() const;
    QVariantList topics() const;
    QVariantMap shown() const;
    QString shownId() const;
    QString versionLine() const;

    Q_INVOKABLE void select(const QString &id);
    Q_INVOKABLE void clear() { setQuery(QString()); }

signals:
    void changed();

private:
    QString m_query;
    QString m_selected = QStringLiteral("register");
    qreal m_width = 0;
};
