/*
 * Derives the help page's topic list and open article from the typed query and the selected id.
 * Nothing derived is cached: the list, the open article and its id are recomputed on each read by
 * way of visible(). The setters therefore just store a value and emit changed, and stay silent
 * when the value is the same.
 */
#include "screens/help/pos_help_page_state.h"

#include "config/pos_app_info.h"

PosHelpPageState::PosHelpPageState(QObject *parent) : QObject(parent) {}

void PosHelpPageState::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    emit changed();
}

void PosHelpPageState::setWidth(qreal width)
{
    // The comparison is relative, so from the initial 0 a first real width counts as a change,
    // while later rounding noise does not.
    if (qFuzzyCompare(m_width, width))
        return;
    m_width = width;
    emit changed();
}

void PosHelpPageState::select(const QString &id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    emit changed();
}

QList<PosHelpArticle> PosHelpPageState::visible() const
{
    const QString q = m_query.trimmed().toLower();
    if (q.isEmpty())
        return posHelpArticles();
    QList<PosHelpArticle> out;
    for (const PosHelpArticle &article : posHelpArticles()) {
        // Joined with blanks so that words of neighbouring fields do not run together. The query
        // matches as one substring: "cash drawer" does not find "drawer for cash". Section
        // paragraphs are not searched.
        const QString haystack =
            (article.title + QLatin1Char(' ') + article.summary + QLatin1Char(' ') + article.keywords).toLower();
        if (haystack.contains(q))
            out << article;
    }
    return out;
}

std::optional<PosHelpArticle> PosHelpPageState::shownArticle() const
{
    const QList<PosHelpArticle> list = visible();
    for (const PosHelpArticle &article : list) {
        if (article.id == m_selected)
            return article;
    }
    // A search without hits gives no article, so shown() is an empty map and shownId() an empty
    // string.
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

QVariantList PosHelpPageState::topics() const
{
    QVariantList out;
    for (const PosHelpArticle &article : visible()) {
        out << QVariantMap{{QStringLiteral("id"), article.id},
                           {QStringLiteral("title"), article.title},
                           {QStringLiteral("summary"), article.summary},
                           {QStringLiteral("icon"), article.icon}};
    }
    return out;
}

QVariantMap PosHelpPageState::shown() const
{
    const std::optional<PosHelpArticle> article = shownArticle();
    if (!article)
        return {};
    QVariantList sections;
    for (const PosHelpSection &section : article->sections) {
        sections << QVariantMap{{QStringLiteral("title"), section.title},
                                {QStringLiteral("paragraphs"), section.paragraphs}};
    }
    return {{QStringLiteral("id"), article->id},
            {QStringLiteral("title"), article->title},
            {QStringLiteral("summary"), article->summary},
            {QStringLiteral("sections"), sections}};
}

QString PosHelpPageState::shownId() const
{
    const std::optional<PosHelpArticle> article = shownArticle();
    return article ? article->id : QString();
}

QString PosHelpPageState::versionLine() const
{
    return QStringLiteral("KOVRA POS · ") + PosAppInfo::versionLabel();
}
