#pragma once

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// The device preferences of a test in a folder of their own. Call renew() in
// init() (inside QVERIFY) so that every test function starts from an empty
// preference file.
class PreferenceSandbox
{
public:
    // False when no folder could be made.
    [[nodiscard]] bool renew()
    {
        QStandardPaths::setTestModeEnabled(true);
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid())
            return false;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir->path());
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
};
