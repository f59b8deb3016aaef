/*
 * Opens the help page and the about and legal sheets as overlays, and supplies the two sheets'
 * state. The about sheet's openLegal starts showPosLegalSheet, which hands the document's name to
 * the QML file as a property; PosLegalSheetState chooses its texts by such a name. Each show
 * function finishes when its overlay wait does.
 */
#include "screens/help/pos_about_sheets.h"

#include "config/pos_app_info.h"
#include "widgets/pos_overlay_await.h"
#include "widgets/pos_toast_host.h"

QString PosAboutSheetState::versionLabel() const
{
    return PosAppInfo::versionLabel();
}

void PosAboutSheetState::openLegal(const QString &document)
{
    // QML does not await this call, so the task is handed to a runner that shows its errors.
    runPosTaskShowingErrors(showPosLegalSheet(document));
}

void PosLegalSheetState::setDocument(const QString &document)
{
    if (m_document == document)
        return;
    m_document = document;
    emit changed();
}

PosGradient PosLegalSheetState::headerGradient(const QColor &from, const QColor &to) const
{
    PosGradient fill;
    fill.colors = {from, to};
    // One stop for each colour, in the same order: from at the start, to at the end.
    fill.stops = {0.0, 1.0};
    fill.diagonal = true;
    return fill;
}

const PosLegalText &PosLegalSheetState::text() const
{
    // Any name other than "privacy", an empty one included, gives the terms.
    return m_document == u"privacy" ? posPrivacyPolicy() : posTermsAndConditions();
}

// Bottom sheets, 720 wide on windows from 900 px.
QCoro::Task<void> showPosAboutSheet()
{
    const QString url = QStringLiteral("qrc:/screens/help/PosAboutSheet.qml");
    const QVariantMap properties;
    co_await posAwaitOverlay(PosOverlayForm::bottomSheet, url, properties);
}

QCoro::Task<void> showPosLegalSheet(QString document)
{
    const QString url = QStringLiteral("qrc:/screens/help/PosLegalSheet.qml");
    QVariantMap properties;
    properties.insert(QStringLiteral("document"), document);
    co_await posAwaitOverlay(PosOverlayForm::bottomSheet, url, properties);
}

// A full-window page; Back and its close button dismiss it.
QCoro::Task<void> showPosHelpPage()
{
    const QString url = QStringLiteral("qrc:/screens/help/PosHelpPage.qml");
    const QVariantMap properties;
    co_await posAwaitOverlay(PosOverlayForm::dialog, url, properties);
}
