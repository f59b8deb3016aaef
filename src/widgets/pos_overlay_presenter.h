#pragma once

#include <QAbstractListModel>
#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>

class QJSEngine;

#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <optional>

enum class PosOverlayForm { bottomSheet, sidePanel, dialog };

// The shade behind a surface.
struct PosOverlayBarrier
{
    // Black at this opacity; below 0 the form's own (45 % for side panels, else 50 %).
    qreal opacity = -1;
    // Whether a tap on it, or Escape, closes the surface with no answer.
    bool dismissible = true;
    // Without a barrier the surface blocks nothing: taps, wheel and hover
    // reach the screen beneath, which keeps the keyboard focus.
    bool modal = true;
};

// A modal surface that closes by itself (a payment arrived, a time ran out)
// may vanish under a tap aimed at it: for a moment after, the host takes
// every tap itself, so none lands on what lay beneath. A close that follows
// the user's own tap or key is not by itself.
struct PosOverlayTapCatch
{
    // A close this soon after a lift or a key is the user's.
    std::chrono::milliseconds userAct{150};
    // How long taps are caught after a close by itself (0: none are).
    std::chrono::milliseconds catchFor{600};
};

// Opens every modal surface (bottom sheet, right-hand side panel, dialog) in
// the one overlay host of the window, one event-loop turn after the request so
// that a caller may ask from inside a binding or a handler that is being torn
// down. The list of open surfaces is this model; PosOverlayHost.qml draws them.
// A surface answers the value it was closed with, or nothing when dismissed.
class PosOverlayPresenter : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool hostAttached READ hostAttached NOTIFY hostChanged)
    Q_PROPERTY(qreal keyboardInset READ keyboardInset NOTIFY keyboardInsetChanged)
    // A surface closed by itself a moment ago: the host takes the taps.
    Q_PROPERTY(bool catchingTaps READ catchingTaps NOTIFY catchingTapsChanged)

public:
    using Done = std::function<void(const std::optional<QVariant> &)>;

    enum Role {
        SurfaceIdRole = Qt::UserRole + 1,
        FormRole,
        ContentRole,
        PropertiesRole,
        PanelWidthRole,
        UseSafeAreaRole,
        ClosingRole,
        BarrierOpacityRole,
        BarrierDismissibleRole,
        BarrierModalRole,
    };

    explicit PosOverlayPresenter(QObject *parent = nullptr);
    ~PosOverlayPresenter() override;

    static PosOverlayPresenter *instance();

    // Size rules, in logical pixels of the window.
    static PosOverlayForm formFor(qreal windowWidth);
    static qreal sidePanelWidth(qreal requested, qreal windowWidth);
    static qreal mobileSheetHeight(qreal windowHeight, qreal topInset, qreal factor = 0.97);
    static qreal keyboardContentHeight(qreal windowHeight, qreal keyboardInset);

    // content: a QQmlComponent or the URL of a QML file.
    void openOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                     bool useSafeArea, Done done);
    // dismissWith: the surface is dismissed (answers nothing) when this
    // object goes, before or after it opened.
    void open(PosOverlayForm form, const QVariant &content, const QVariantMap &properties,
              qreal panelWidth, bool useSafeArea, Done done, PosOverlayBarrier barrier = {},
              QObject *dismissWith = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_entries.size()); }
    bool hostAttached() const { return !m_host.isNull(); }
    qreal keyboardInset() const;
    bool catchingTaps() const { return m_catch.isActive(); }
    PosOverlayTapCatch tapCatch() const { return m_tapCatch; }
    void setTapCatch(PosOverlayTapCatch times);
    // The address of the surface on top (the last shown that is not closing); empty when none.
    QString topContent() const;
    // The engine of the attached host, for answers handed to QML.
    QJSEngine *scriptEngine() const;

    Q_INVOKABLE QString form(qreal windowWidth) const;
    Q_INVOKABLE qreal panelWidth(qreal requested, qreal windowWidth) const;
    Q_INVOKABLE qreal sheetHeight(qreal windowHeight, qreal topInset, qreal factor = 0.97) const;
    Q_INVOKABLE qreal contentHeight(qreal windowHeight, qreal keyboardInset) const;

    Q_INVOKABLE void showOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                                 const QJSValue &onClosed = QJSValue(), bool useSafeArea = true);
    Q_INVOKABLE void showBottomSheet(const QVariant &content, const QVariantMap &properties,
                                     const QJSValue &onClosed = QJSValue(), bool useSafeArea = true);
    Q_INVOKABLE void showSidePanel(const QVariant &content, const QVariantMap &properties, qreal width,
                                   const QJSValue &onClosed = QJSValue());
    Q_INVOKABLE void showDialog(const QVariant &content, const QVariantMap &properties,
                                const QJSValue &onClosed = QJSValue());

    // Closing with a value answers it; dismissing answers nothing.
    Q_INVOKABLE void close(int surfaceId, const QVariant &result = QVariant());
    Q_INVOKABLE void dismiss(int surfaceId);
    // The same from any item inside a surface.
    Q_INVOKABLE void closeFrom(QQuickItem *item, const QVariant &result = QVariant());
    Q_INVOKABLE void dismissFrom(QQuickItem *item);
    // The host's delegate takes the row away once its exit transition ran.
    Q_INVOKABLE void release(int surfaceId);

    Q_INVOKABLE void attachHost(QQuickItem *host);
    Q_INVOKABLE void detachHost(QQuickItem *host);
    Q_INVOKABLE void registerSurface(int surfaceId, QQuickItem *container);

signals:
    void countChanged();
    void hostChanged();
    void keyboardInsetChanged();
    void catchingTapsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        int id = 0;
        PosOverlayForm form = PosOverlayForm::bottomSheet;
        QVariant content;
        QVariantMap properties;
        qreal panelWidth = 0;
        bool useSafeArea = true;
        bool closing = false;
        PosOverlayBarrier barrier;
        Done done;
        QPointer<QQuickItem> container;
        QMetaObject::Connection dismissWatch;
    };

    void insertNow(PosOverlayForm form, const QVariant &content, const QVariantMap &properties,
                   qreal panelWidth, bool useSafeArea, Done done, PosOverlayBarrier barrier,
                   QObject *dismissWith = nullptr);
    void finish(int surfaceId, const std::optional<QVariant> &result);
    int rowOf(int surfaceId) const;
    int surfaceOf(QQuickItem *item) const;
    Done jsDone(const QJSValue &callback);
    static void runDone(const Done &done, const std::optional<QVariant> &result);

    void watchWindow();

    QList<Entry> m_entries;
    QPointer<QQuickItem> m_host;
    QPointer<QWindow> m_window;
    int m_nextId = 1;
    PosOverlayTapCatch m_tapCatch;
    // Since the user's last lift or key.
    QElapsedTimer m_sinceAct;
    QTimer m_catch;
};

QString posOverlayFormName(PosOverlayForm form);

// The process-wide presenter, for C++ callers. content: a QQmlComponent or
// the URL of a QML file; its properties are set at creation.
void showPosOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                    PosOverlayPresenter::Done done, bool useSafeArea = true);
void showPosBottomSheet(const QVariant &content, const QVariantMap &properties, bool useSafeArea,
                        PosOverlayPresenter::Done done);
void showPosSidePanel(const QVariant &content, const QVariantMap &properties, qreal width,
                      PosOverlayPresenter::Done done);
qreal posMobileSheetHeight(qreal windowHeight, qreal topInset, qreal factor = 0.97);
// Height of the on-screen keyboard in logical pixels (0 when none is shown).
qreal posKeyboardInset();
