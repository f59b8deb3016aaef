#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct PosHelpSection
{
    QString title;
    QStringList paragraphs;
};

struct PosHelpArticle
{
    QString id;
    QString title;
    QString summary;
    QString icon;
    QList<PosHelpSection> sections;
    QString keywords;
};

// The built-in help, in its fixed order; never changes at run time.
const QList<PosHelpArticle> &posHelpArticles();
