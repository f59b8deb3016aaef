#pragma once

#include <QObject>
#include <QVariantList>

#include <QCoroTask>

#include "screens/help/pos_legal_texts.h"
#include "theme/pos_theme.h"

// The about sheet: the version line and the two legal sheets it leads to.
class PosAboutSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString versionLabel READ versionLabel CONSTANT)

public:
    using QObject::QObject;
    QString versionLabel() const;
    // "terms" or "privacy"; the about sheet stays open beneath.
    Q_INVOKABLE void openLegal(const QString &document);
};

// A legal sheet's texts: "terms" or "privacy".
class PosLegalSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString document READ document WRITE setDocument NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString introduction READ introduction NOTIFY changed)
    // [{position, heading, paragraphs: [{bullet, text}]}]
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QString updatedLabel READ updatedLabel CONSTANT)

public:
    using QObject::QObject;
    QString document() const { return m_document; }
    void setDocument(const QString &document);
    QString title() const { return text().title; }
    QString icon() const { return text().icon; }
    QString introduction() const { return text().introduction; }
    QVariantList cards() const { return posLegalCards(text().sections); }
    QString updatedLabel() const { return QStringLiteral("Updated 8 October 2026"); }
    // The header card's fill: top-left to bottom-right, one colour to the other.
    Q_INVOKABLE PosGradient headerGradient(const QColor &from, const QColor &to) const;

signals:
    void changed();

private:
    const PosLegalText &text() const;
    QString m_document = QStringLiteral("terms");
};

// Complete when the sheet closes.
QCoro::Task<void> showPosAboutSheet();
QCoro::Task<void> showPosLegalSheet(QString document);
QCoro::Task<void> showPosHelpPage();
