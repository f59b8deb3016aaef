#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "l10n/app_localization_texts.h" // generated from l10n/text_keys.tsv
#include "l10n/pos_text_arg.h"

// The text lookup of the screens. One getter per text key (a method taking
// the placeholder values for texts with arguments) comes from the generated
// AppLocalizationTexts, so a wrong key does not compile. QML calls
//   L10n.text("commonCancel", L10n.revision)
// and re-evaluates whenever revision changes: on new server catalogs and on a
// change of language.
class AppLocalizations : public QObject, public AppLocalizationTexts
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    static AppLocalizations *instance();

    int revision() const { return m_revision; }

    // Text of a key of the key table in the active language, else its English
    // default; params fill "{name}" placeholders. An unknown key gives an empty
    // text (never the key itself).
    Q_INVOKABLE QString text(const QString &key, int revision = 0,
                             const QVariantMap &params = {}) const;

    // For keys looked up with the English default written at the place of
    // use (and keys formed at run time from data).
    Q_INVOKABLE QString posText(const QString &key, const QString &englishDefault,
                                int revision = 0, const QVariantMap &params = {}) const;


signals:
    void revisionChanged();

private:
    AppLocalizations();

    int m_revision = 0;
};
