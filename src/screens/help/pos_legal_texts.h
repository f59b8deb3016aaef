#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// One numbered section of a legal sheet. A paragraph beginning with "• " is
// a list item.
struct PosLegalSection
{
    QString title;
    QStringList paragraphs;
};

struct PosLegalText
{
    QString title;
    QString icon;
    QString introduction;
    QList<PosLegalSection> sections;
};

const PosLegalText &posTermsAndConditions();
const PosLegalText &posPrivacyPolicy();

// The title without its leading number: digits, a full stop and the blanks
// after it, once, at the very start.
QString posLegalHeading(const QString &title);
// [{position, heading, paragraphs: [{bullet, text}]}] for the sheet.
QVariantList posLegalCards(const QList<PosLegalSection> &sections);
