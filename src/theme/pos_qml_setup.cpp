#include "theme/pos_qml_setup.h"

#include "l10n/app_localizations.h"
#include "services/pos_reduced_motion.h"
#include "theme/pos_theme.h"
#include "theme/pos_theme_controls.h"
#include "theme/pos_theme_fade.h"
#include "widgets/pos_box.h"
#include "widgets/pos_cancel_order_dialog_state.h"
#include "widgets/pos_icon_item.h"
#include "widgets/pos_tool_tip_watch.h"
#include "widgets/pos_kit_rules.h"
#include "widgets/pos_mark_paid_dialog_state.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_row_hold.h"
#include "widgets/pos_shadow_item.h"
#include "widgets/pos_standard_dialogs.h"
#include "widgets/pos_toast_host.h"
#include "widgets/printing_widget_qml_types.h"
#include "widgets/settings_widget_qml_types.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlFileSelector>
#include <QQuickStyle>
#include <QResource>

namespace {

// The weights the theme's text styles use: 400, 500, 600, 700, 800, 900.
const char *const fontFiles[] = {
    ":/fonts/Inter-Regular.otf", ":/fonts/Inter-Medium.otf",    ":/fonts/Inter-SemiBold.otf",
    ":/fonts/Inter-Bold.otf",    ":/fonts/Inter-ExtraBold.otf", ":/fonts/Inter-Black.otf",
};

// The faces are stored uncompressed in the program: handed over in place,
// only the pages the glyphs in use touch are read in, where loading them by
// name would copy every face whole onto the heap.
int addResourceFont(const char *path)
{
    const QString name = QString::fromLatin1(path);
    const QResource resource(name);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size()));
    return QFontDatabase::addApplicationFont(name);
}

void registerFontsOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    bool any = false;
    for (const char *file : fontFiles) {
        if (addResourceFont(file) < 0)
            qWarning("Could not load the font %s", file);
        else
            any = true;
    }
    // Glyphs Inter lacks (a language's own name in Devanagari) come from the
    // shipped face, not from whatever the machine happens to have.
    const char *devanagari = ":/fonts/Lohit-Devanagari.ttf";
    const int devanagariId = addResourceFont(devanagari);
    if (devanagariId < 0)
        qWarning("Could not load the font %s", devanagari);
    else
        for (const QString &family : QFontDatabase::applicationFontFamilies(devanagariId))
            QFont::insertSubstitution(QStringLiteral("Inter"), family);
    if (any) {
        QFont font = QGuiApplication::font();
        font.setFamily(QStringLiteral("Inter"));
        QGuiApplication::setFont(font);
    }
}

void registerTypesOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qRegisterMetaType<PosGradient>();
    qRegisterMetaType<PosShadow>();
    qRegisterMetaType<PosTextStyle>();
    const char *uri = "Kovra.Kit";
    qmlRegisterType<PosBox>(uri, 1, 0, "PosBox");
    qmlRegisterType<PosShadowItem>(uri, 1, 0, "PosShadow");
    qmlRegisterType<PosIconItem>(uri, 1, 0, "PosIcon");
    qmlRegisterType<PosToolTipWatch>(uri, 1, 0, "PosToolTipWatch");
    qmlRegisterType<PosRowHold>(uri, 1, 0, "PosRowHold");
    qmlRegisterType<PosThemeFade>(uri, 1, 0, "PosThemeFade");
    qmlRegisterUncreatableType<PosCancelOrderDialogState>(uri, 1, 0, "PosCancelOrderDialogState",
                                                          QStringLiteral("Opened through Dialogs.cancelOrder"));
    qmlRegisterUncreatableType<PosMarkPaidDialogState>(uri, 1, 0, "PosMarkPaidDialogState",
                                                       QStringLiteral("Opened through Dialogs.markPaidMethod"));
    registerPrintingWidgetQmlTypes();
}

// The file dialog's rows in the theme's inks (see PosFileDialogRow.qml), and
// the theme's text inputs, drop-downs and switches in place of Material's.
class FileDialogRowInterceptor : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type != QmlFile)
            return url;
        const QString path = url.path();
        if (path.endsWith(QLatin1String("/QtQuick/Dialogs/quickimpl/qml/+Material/FileDialogDelegate.qml")))
            return QUrl(QStringLiteral("qrc:/theme/PosFileDialogRow.qml"));
        if (path.endsWith(QLatin1String("/QtQuick/Controls/Material/TextField.qml")))
            return QUrl(QStringLiteral("qrc:/theme/PosMaterialTextField.qml"));
        if (path.endsWith(QLatin1String("/QtQuick/Controls/Material/TextArea.qml")))
            return QUrl(QStringLiteral("qrc:/theme/PosMaterialTextArea.qml"));
        if (path.endsWith(QLatin1String("/QtQuick/Controls/Material/ComboBox.qml")))
            return QUrl(QStringLiteral("qrc:/theme/PosMaterialComboBox.qml"));
        if (path.endsWith(QLatin1String("/QtQuick/Controls/Material/Switch.qml")))
            return QUrl(QStringLiteral("qrc:/theme/PosMaterialSwitch.qml"));
        return url;
    }
};

} // namespace

void posUseMaterialStyle()
{
    // QQuickStyle refuses (with a warning) once any engine has resolved a style.
    static bool done = false;
    if (done)
        return;
    done = true;
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

void installPosQml(QQmlEngine &engine)
{
    posUseMaterialStyle();
    // Qt Quick Dialogs picks its file dialog's look by file selector; an engine
    // without one gets the plain look, whose colours ignore the theme.
    if (!engine.property("posFileSelector").toBool()) {
        engine.setProperty("posFileSelector", true);
        auto *selector = new QQmlFileSelector(&engine, &engine);
        selector->setExtraSelectors({QStringLiteral("Material")});
        static FileDialogRowInterceptor rows;
        engine.addUrlInterceptor(&rows);
    }
    registerFontsOnce();
    registerTypesOnce();

    QQmlContext *ctx = engine.rootContext();
    const auto expose = [ctx](const char *name, QObject *object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        ctx->setContextProperty(QString::fromLatin1(name), object);
    };
    expose("Theme", PosTheme::instance());
    expose("ThemeControls", PosThemeControls::instance());
    expose("L10n", AppLocalizations::instance());
    expose("Toasts", PosToastHost::instance());
    expose("Overlays", PosOverlayPresenter::instance());
    expose("Dialogs", PosStandardDialogs::instance());
    expose("Kit", PosKitRules::instance());
    expose("Motion", PosReducedMotion::instance());
    // The kit's logos, pickers and sound dialog, and the logo image provider of this engine.
    registerSettingsWidgetQmlTypes(engine);
}
