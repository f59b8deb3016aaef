#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>

// The fixed look of the application shell and the start-up screen.
class PosShellLook : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(bool hasLogo READ hasLogo CONSTANT)
    Q_PROPERTY(QColor brand READ brand CONSTANT)

public:
    static constexpr const char *logoResource = ":/assets/images/app_logo.svg";

    explicit PosShellLook(QObject *parent = nullptr);

    static PosShellLook *instance();

    // The application logo, empty when this build carries none.
    QUrl logoUrl() const;
    bool hasLogo() const;
    static QColor brand() { return QColor(0xFF, 0x62, 0x00); }

    // Behind every screen: black while starting, else the theme's page colour.
    Q_INVOKABLE QColor background(bool loading, bool dark) const;
    // 0.65 of the shorter window side, kept within 120..280 px.
    Q_INVOKABLE qreal logoSide(qreal width, qreal height) const;
    // The start-up page's top tint: black mixed 14 % toward the brand colour.
    Q_INVOKABLE QColor startupTint() const;
};
