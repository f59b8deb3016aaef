#include <QCoreApplication>

#include "config/pos_app_info.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KOVRA POS"));
    PosAppInfo::ensureInitialized();
    // The window and the root application object arrive with the start-up.
    return 0;
}
