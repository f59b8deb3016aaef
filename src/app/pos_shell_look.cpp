/*
 * Works out the shell's logo address, colours and logo size from constants and the arguments; the
 * one thing it looks up is whether the logo resource exists.
 */
#include "app/pos_shell_look.h"

#include <QFile>

#include <algorithm>

PosShellLook::PosShellLook(QObject *parent)
    : QObject(parent)
{
}

PosShellLook *PosShellLook::instance()
{
    static PosShellLook *look = new PosShellLook();
    return look;
}

QUrl PosShellLook::logoUrl() const
{
    return hasLogo() ? QUrl(QStringLiteral("qrc") + QString::fromLatin1(logoResource)) : QUrl();
}

bool PosShellLook::hasLogo() const
{
    return QFile::exists(QString::fromLatin1(logoResource));
}

QColor PosShellLook::background(bool loading, bool dark) const
{
    if (loading)
        return QColor(Qt::black);
    return dark ? QColor(0x0B, 0x12, 0x20) : QColor(0xF8, 0xFA, 0xFC);
}

qreal PosShellLook::logoSide(qreal width, qreal height) const
{
    // The limits take hold below about 185 px and above about 430 px: a 1024 x 768 window gives
    // 499.2, cut to 280.
    return std::clamp(0.65 * std::min(width, height), 120.0, 280.0);
}

QColor PosShellLook::startupTint() const
{
    const QColor b = brand();
    const qreal t = 0.14;
    return QColor::fromRgbF(b.redF() * t, b.greenF() * t, b.blueF() * t);
}
