#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

// What the sign-in hero panel derives from its inputs: the logo or the
// monogram, the status circle's letter and the clock texts. The lock screen
// uses the same model for its hero.
class AuthHeroModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString logoUrl READ logoUrl WRITE setLogoUrl NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText WRITE setStatusText NOTIFY changed)
    Q_PROPERTY(QString statusLetter READ statusLetter WRITE setStatusLetter NOTIFY changed)
    // An invalid time means "now" when the texts are read.
    Q_PROPERTY(QDateTime time READ time WRITE setTime NOTIFY changed)
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY changed)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY changed)
    Q_PROPERTY(QString statusInitial READ statusInitial NOTIFY changed)
    Q_PROPERTY(QString clockText READ clockText NOTIFY changed)
    Q_PROPERTY(QString markerText READ markerText NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)

public:
    static inline const QString defaultAppName = QStringLiteral("KOVRA POS");

    explicit AuthHeroModel(QObject *parent = nullptr);

    QString logoUrl() const { return m_logoUrl; }
    void setLogoUrl(const QString &url);
    QString statusText() const { return m_statusText; }
    void setStatusText(const QString &text);
    QString statusLetter() const { return m_statusLetter; }
    void setStatusLetter(const QString &letter);
    QDateTime time() const { return m_time; }
    void setTime(const QDateTime &time);

    bool hasLogo() const { return !m_logoUrl.isEmpty(); }
    bool hasStatus() const { return !m_statusText.isEmpty(); }
    QString statusInitial() const { return statusInitialOf(m_statusText, m_statusLetter); }
    QString clockText() const { return clockTextOf(shownTime()); }
    QString markerText() const { return markerTextOf(shownTime()); }
    QString dateText() const { return dateTextOf(shownTime()); }

    // The given letter, else the first character of the text; upper-cased.
    static QString statusInitialOf(const QString &text, const QString &letter);
    // "9:05" for 21:05: twelve-hour clock without a leading zero.
    static QString clockTextOf(const QDateTime &time);
    // The default locale's AM/PM marker.
    static QString markerTextOf(const QDateTime &time);
    // "Monday · Dec 14" in the default locale.
    static QString dateTextOf(const QDateTime &time);
    // The branding name trimmed, or the default app name when blank.
    static QString appNameOf(const QString &brandingName);
    // First character, upper-cased, of the first non-blank name.
    static QString monogramOf(const QString &preferred, const QString &fallback);

signals:
    void changed();

private:
    QDateTime shownTime() const { return m_time.isValid() ? m_time : QDateTime::currentDateTime(); }

    QString m_logoUrl;
    QString m_statusText;
    QString m_statusLetter;
    QDateTime m_time;
};

// Makes the sign-in screens' state types creatable from QML (module
// "Kovra.Screens"); safe to call more than once.
void installAuthScreenTypes();
