#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

enum class PosBrightness { light, dark };

// Dialog header tones, in declaration order accent, success, danger.
enum class PosModalHeaderTone { accent, success, danger };

struct PosAccentSoft
{
    QColor background;
    QColor foreground;
};

struct PosTintedChip
{
    QColor background;
    QColor border;
    QColor foreground;
};

struct PosStatusColors
{
    QColor bg;
    QColor fg;
};

// One box shadow; blur is the blur radius in px.
struct PosShadow
{
    Q_GADGET
    Q_PROPERTY(qreal dx MEMBER dx)
    Q_PROPERTY(qreal dy MEMBER dy)
    Q_PROPERTY(qreal blur MEMBER blur)
    Q_PROPERTY(QColor color MEMBER color)
public:
    qreal dx = 0;
    qreal dy = 0;
    qreal blur = 0;
    QColor color;
    bool operator==(const PosShadow &) const = default;
};

// A linear gradient: diagonal runs top-left to bottom-right, otherwise top to bottom.
struct PosGradient
{
    Q_GADGET
    Q_PROPERTY(QVariantList colors READ colorList)
    Q_PROPERTY(QVariantList stops READ stopList)
    Q_PROPERTY(bool diagonal MEMBER diagonal)
public:
    QList<QColor> colors;
    QList<qreal> stops;
    bool diagonal = true;

    QVariantList colorList() const;
    QVariantList stopList() const;
    bool operator==(const PosGradient &) const = default;
};

// One text style of the theme; size 0 or lineHeight 0 keep the toolkit's value,
// an invalid colour means the style has none of its own.
struct PosTextStyle
{
    Q_GADGET
    Q_PROPERTY(qreal size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
    Q_PROPERTY(QColor color MEMBER color)
public:
    qreal size = 0;
    int weight = 400;
    qreal letterSpacing = 0;
    qreal lineHeight = 0;
    QColor color;
};

// The theme of the application shell for one brightness.
struct PosThemeData
{
    PosBrightness brightness = PosBrightness::light;

    // colour scheme
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor error;
    QColor scaffoldBackground;

    QString fontFamily;
    PosTextStyle displaySmall;
    PosTextStyle headlineSmall;
    PosTextStyle titleLarge;
    PosTextStyle titleMedium;
    PosTextStyle bodyLarge;
    PosTextStyle bodyMedium;
    PosTextStyle bodySmall;
    PosTextStyle labelLarge;

    QColor appBarBackground;
    QColor appBarForeground;
    QColor dialogBackground;
    qreal dialogRadius = 0;
    QColor dialogBorder;
    QColor bottomSheetBackground;
    qreal bottomSheetTopRadius = 0;
    QColor popupBackground;
    qreal popupRadius = 0;
    QColor popupBorder;
    QColor snackBarBackground;
    QColor snackBarText;
    int snackBarTextWeight = 400;
    QColor inputFill;
    qreal inputPaddingH = 0;
    qreal inputPaddingV = 0;
    qreal inputRadius = 0;
    QColor inputBorder;
    QColor inputFocusedBorder;
    qreal inputFocusedBorderWidth = 0;
    QColor cardColor;
    qreal cardRadius = 0;
    QColor cardBorder;
    QColor dividerColor;
    qreal filledButtonPaddingH = 0;
    qreal filledButtonPaddingV = 0;
    qreal filledButtonRadius = 0;
    QColor switchThumb;
    QColor switchThumbDisabled;
    QColor switchTrackSelected;
    QColor switchTrackSelectedDisabled;
    QColor switchTrackDisabled;
    QColor switchTrackOff;
};

// The look of the application: one brand colour, a light and a dark palette,
// and the process-wide current brightness that every getter answers for.
// The static getters serve C++; the same values reach QML through the one
// instance exposed as "Theme", whose properties notify when the brightness
// changes so that bindings redraw both themes from one path.
class PosTheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ qmlDark WRITE qmlSetDark NOTIFY changed)
    // Notifies with the brightness although it keeps its value: bindings that
    // pass it to softBackground() and the like then follow the theme.
    Q_PROPERTY(QColor primary READ qmlPrimary NOTIFY changed)
    Q_PROPERTY(QColor canvas READ qmlCanvas NOTIFY changed)
    Q_PROPERTY(QColor surface READ qmlSurface NOTIFY changed)
    Q_PROPERTY(QColor surfaceMuted READ qmlSurfaceMuted NOTIFY changed)
    Q_PROPERTY(QColor ink READ qmlInk NOTIFY changed)
    Q_PROPERTY(QColor inkMuted READ qmlInkMuted NOTIFY changed)
    Q_PROPERTY(QColor inkFaint READ qmlInkFaint NOTIFY changed)
    // A disabled button's flat fill, under white text.
    Q_PROPERTY(QColor buttonDisabled READ qmlButtonDisabled NOTIFY changed)
    Q_PROPERTY(QColor border READ qmlBorder NOTIFY changed)
    Q_PROPERTY(QColor payAccent READ qmlPayAccent CONSTANT)
    // The brand colour for text and icons on the theme's surfaces.
    Q_PROPERTY(QColor primaryInk READ qmlPrimaryInk NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ qmlFontFamily CONSTANT)
    Q_PROPERTY(PosTextStyle displaySmall READ qmlDisplaySmall NOTIFY changed)
    Q_PROPERTY(PosTextStyle headlineSmall READ qmlHeadlineSmall NOTIFY changed)
    Q_PROPERTY(PosTextStyle titleLarge READ qmlTitleLarge NOTIFY changed)
    Q_PROPERTY(PosTextStyle titleMedium READ qmlTitleMedium NOTIFY changed)
    Q_PROPERTY(PosTextStyle bodyLarge READ qmlBodyLarge NOTIFY changed)
    Q_PROPERTY(PosTextStyle bodyMedium READ qmlBodyMedium NOTIFY changed)
    Q_PROPERTY(PosTextStyle bodySmall READ qmlBodySmall NOTIFY changed)
    Q_PROPERTY(PosTextStyle labelLarge READ qmlLabelLarge NOTIFY changed)
    Q_PROPERTY(QColor snackBarBackground READ qmlSnackBarBackground NOTIFY changed)
    Q_PROPERTY(QColor snackBarText READ qmlSnackBarText NOTIFY changed)

public:
    static constexpr QRgb brandRgb = 0xFFFF6200;

    static PosTheme *instance();

    static PosBrightness brightness();
    static void setBrightness(PosBrightness value);
    static bool isDark();

    static QColor brand();
    static QColor canvas();
    static QColor surface();
    static QColor surfaceMuted();
    static QColor ink();
    static QColor inkMuted();
    static QColor inkFaint();
    static QColor buttonDisabled();
    static QColor border();
    static QColor payAccent();
    static QColor primaryInk();

    static PosThemeData build(PosBrightness value);

    static QList<PosShadow> cardShadow(const QColor &tint = QColor());
    static QList<PosShadow> buttonShadow(const QColor &color);
    static PosGradient ctaGradient(const QColor &color);
    static PosGradient brandGradient(const QColor &color);
    static PosGradient softCanvasGradient(const QColor &color);
    static PosGradient modalHeaderGradient(PosModalHeaderTone tone = PosModalHeaderTone::accent,
                                           const QColor &seed = QColor());
    static QColor modalHeaderIconColor(PosModalHeaderTone tone = PosModalHeaderTone::accent);
    // The accent header of the light theme, in either brightness: the seed's
    // colour deepened to carry white text.
    static PosGradient seededHeaderGradient(const QColor &seed = QColor());

    // Window-size tests, in logical pixels.
    static bool isCompact(const QSizeF &window);
    static bool isShort(const QSizeF &window);
    static double headerPx(double px);

    // QML side: the same operations, answered for the current brightness.
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const;
    Q_INVOKABLE QColor blend(const QColor &from, const QColor &to, qreal t) const;
    Q_INVOKABLE QColor softBackground(const QColor &accent) const;
    Q_INVOKABLE QColor softForeground(const QColor &accent) const;
    // For the given brightness: a binding that passes Theme.dark redraws
    // when the theme switches, whatever accent it was given.
    Q_INVOKABLE QColor softBackground(const QColor &accent, bool dark) const;
    Q_INVOKABLE QColor softForeground(const QColor &accent, bool dark) const;
    Q_INVOKABLE QVariantMap tintedChip(const QColor &color, bool selected) const;
    Q_INVOKABLE QColor onColor(const QColor &background) const;
    // The colour itself, darkened just enough to carry a white label at 4.5:1.
    Q_INVOKABLE QColor fillFor(const QColor &color) const;
    // The colour as text or icon on the theme's surfaces: lightened in dark,
    // darkened in light, just enough to read; pass Theme.dark to follow the theme.
    Q_INVOKABLE QColor inkFor(const QColor &color, bool dark) const;
    Q_INVOKABLE qreal contrast(const QColor &a, const QColor &b) const;
    // The colour, moved toward slate or white just enough to read on the background.
    Q_INVOKABLE QColor readableOn(const QColor &color, const QColor &background, qreal need = 4.5) const;
    Q_INVOKABLE QVariantMap statusColors(const QString &status) const;
    Q_INVOKABLE QVariantList cardShadows(const QColor &tint = QColor()) const;
    Q_INVOKABLE QVariantList buttonShadows(const QColor &color) const;
    Q_INVOKABLE PosGradient cta(const QColor &color) const;
    // A single-colour fill in gradient form, for places that switch between the two.
    Q_INVOKABLE PosGradient flat(const QColor &color) const;
    Q_INVOKABLE PosGradient brandGradientOf(const QColor &color) const;
    Q_INVOKABLE PosGradient softCanvas(const QColor &color) const;
    // tone: "accent", "success" or "danger"
    Q_INVOKABLE PosGradient modalHeader(const QString &tone, const QColor &seed = QColor()) const;
    Q_INVOKABLE QColor modalHeaderIcon(const QString &tone) const;
    // The same header band in both themes; pass Theme.dark to follow a switch.
    Q_INVOKABLE PosGradient seededHeader(const QColor &seed, bool dark) const;
    Q_INVOKABLE bool handheld(qreal width, qreal height) const;
    Q_INVOKABLE bool desktop(qreal width, qreal height) const;
    Q_INVOKABLE bool compact(qreal width) const;
    Q_INVOKABLE bool shortWindow(qreal height) const;
    Q_INVOKABLE bool sidePanelPreferred(qreal width) const;
    Q_INVOKABLE double header(double px) const;

signals:
    void changed();

private:
    explicit PosTheme(QObject *parent = nullptr);

    bool qmlDark() const { return isDark(); }
    void qmlSetDark(bool dark) { setBrightness(dark ? PosBrightness::dark : PosBrightness::light); }
    QColor qmlPrimary() const { return brand(); }
    QColor qmlCanvas() const { return canvas(); }
    QColor qmlSurface() const { return surface(); }
    QColor qmlSurfaceMuted() const { return surfaceMuted(); }
    QColor qmlInk() const { return ink(); }
    QColor qmlInkMuted() const { return inkMuted(); }
    QColor qmlInkFaint() const { return inkFaint(); }
    QColor qmlButtonDisabled() const { return buttonDisabled(); }
    QColor qmlBorder() const { return border(); }
    QColor qmlPayAccent() const { return payAccent(); }
    QColor qmlPrimaryInk() const { return primaryInk(); }
    QString qmlFontFamily() const;
    PosTextStyle qmlDisplaySmall() const;
    PosTextStyle qmlHeadlineSmall() const;
    PosTextStyle qmlTitleLarge() const;
    PosTextStyle qmlTitleMedium() const;
    PosTextStyle qmlBodyLarge() const;
    PosTextStyle qmlBodyMedium() const;
    PosTextStyle qmlBodySmall() const;
    PosTextStyle qmlLabelLarge() const;
    QColor qmlSnackBarBackground() const;
    QColor qmlSnackBarText() const;
};

// Colour helpers over the current brightness.
QColor posBlend(const QColor &from, const QColor &to, double t);
QColor posWithAlpha(const QColor &color, double opacity);
double posRelativeLuminance(const QColor &color);
// WCAG contrast ratio, 1 to 21.
double posContrast(const QColor &a, const QColor &b);
QColor posFillFor(const QColor &color);
QColor posInkFor(const QColor &color, bool dark);
QColor posReadableOn(const QColor &color, const QColor &background, double need = 4.5);
PosAccentSoft posAccentSoft(const QColor &accent);
PosAccentSoft posAccentSoft(const QColor &accent, bool dark);
PosTintedChip posTintedChip(const QColor &color, bool selected);
QColor posOnColor(const QColor &background);
PosStatusColors posStatusColors(const QString &status);

// Layout breakpoints, in logical pixels of the window.
bool usePosHandheldLayout(const QSizeF &window);
bool usePosDesktopLayout(const QSizeF &window);
bool preferPosSidePanel(const QSizeF &window);

Q_DECLARE_METATYPE(PosShadow)
Q_DECLARE_METATYPE(PosGradient)
Q_DECLARE_METATYPE(PosTextStyle)
