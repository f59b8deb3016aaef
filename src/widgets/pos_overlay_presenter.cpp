/*
 * Keeps the open overlay surfaces as rows of a list model and takes each from request to answer. A
 * request waits one event-loop turn, is answered with nothing if an object it depends on has died,
 * and otherwise becomes a row with a fresh id. Closing and dismissing meet in finish(), which
 * marks the row and hands out the answer, while release() removes the row, normally after the exit
 * transition. A host must be attached by the time a request's turn comes, or nothing opens.
 */
#include "widgets/pos_overlay_presenter.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QJSEngine>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "theme/pos_theme.h"
#include "widgets/window_event_filter.h"

namespace {
// Fallback for a closing surface whose delegate never reports its exit.
constexpr int releaseFallbackMs = 1500;
}

QString posOverlayFormName(PosOverlayForm form)
{
    switch (form) {
    case PosOverlayForm::sidePanel:
        return QStringLiteral("panel");
    case PosOverlayForm::dialog:
        return QStringLiteral("dialog");
    case PosOverlayForm::bottomSheet:
        // The sheet shares the final return, which also serves a value outside the enum.
        break;
    }
    return QStringLiteral("sheet");
}

PosOverlayPresenter::PosOverlayPresenter(QObject *parent)
    : QAbstractListModel(parent)
{
    if (QInputMethod *im = QGuiApplication::inputMethod())
        connect(im, &QInputMethod::keyboardRectangleChanged, this, &PosOverlayPresenter::keyboardInsetChanged);
    // A single-shot timer is already inactive when its timeout fires, so catchingTaps reads false
    // by the time the signal is handled.
    m_catch.setSingleShot(true);
    m_catch.setInterval(m_tapCatch.catchFor);
    connect(&m_catch, &QTimer::timeout, this, &PosOverlayPresenter::catchingTapsChanged);
}

PosOverlayPresenter::~PosOverlayPresenter() = default;

PosOverlayPresenter *PosOverlayPresenter::instance()
{
    static PosOverlayPresenter *presenter = new PosOverlayPresenter();
    return presenter;
}

PosOverlayForm PosOverlayPresenter::formFor(qreal windowWidth)
{
    return preferPosSidePanel({windowWidth, 0}) ? PosOverlayForm::sidePanel : PosOverlayForm::bottomSheet;
}

qreal PosOverlayPresenter::sidePanelWidth(qreal requested, qreal windowWidth)
{
    // A 1000 px window allows 360 to 920 px, so a request of 0 gives 360 and one of 1200 gives
    // 920; a 300 px window gives 276 whatever is asked.
    const qreal upper = windowWidth * 0.92;
    // On windows narrower than ~391 px the bounds cross; the panel then keeps
    // to 92 % of the window so that it never leaves it.
    const qreal lower = std::min<qreal>(360, upper);
    return std::clamp(requested, lower, upper);
}

qreal PosOverlayPresenter::mobileSheetHeight(qreal windowHeight, qreal topInset, qreal factor)
{
    // At 800 px high with a 24 px inset the gap is 32, leaving 768, and a factor of 0.97 gives
    // about 745. With 200 or less left the factor no longer counts: 180 stays 180, and 150 becomes
    // 160, more than is available.
    const qreal gap = topInset > 0 ? 8 + topInset : 8;
    const qreal available = windowHeight - gap;
    if (available > 200)
        return std::clamp(factor * available, 200.0, available);
    return std::clamp(available, 160.0, 200.0);
}

qreal PosOverlayPresenter::keyboardContentHeight(qreal windowHeight, qreal keyboardInset)
{
    // A 300 px keyboard leaves 500 of 800 px; in a 400 px window the remaining 100 is raised to
    // 160.
    return std::max<qreal>(160, windowHeight - std::max<qreal>(0, keyboardInset));
}

qreal PosOverlayPresenter::keyboardInset() const
{
    const QInputMethod *im = QGuiApplication::inputMethod();
    if (!im || !im->isVisible())
        return 0;
    return std::max<qreal>(0, im->keyboardRectangle().height());
}

namespace {
QString contentAddress(const QVariant &content)
{
    return content.canConvert<QUrl>() ? content.toUrl().toString() : content.toString();
}

// The objects a surface is built on; one of them gone before the surface
// opens means the screen that asked for it has closed meanwhile.
QList<QPointer<QObject>> objectsOf(const QVariantMap &properties)
{
    QList<QPointer<QObject>> objects;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        // Only QObject pointers held directly in the map are watched, not those inside nested
        // lists or maps.
        if (!(it->metaType().flags() & QMetaType::PointerToQObject))
            continue;
        // A null pointer is left out, because anyGone() could not tell it from an object that has
        // died.
        if (QObject *object = it->value<QObject *>())
            objects << object;
    }
    return objects;
}

bool anyGone(const QList<QPointer<QObject>> &objects)
{
    return std::any_of(objects.cbegin(), objects.cend(), [](const QPointer<QObject> &o) { return o.isNull(); });
}

} // namespace

QString PosOverlayPresenter::topContent() const
{
    // Rows are appended in opening order, so the search for the topmost surface runs from the end.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (!it->closing)
            return contentAddress(it->content);
    }
    return {};
}

QJSEngine *PosOverlayPresenter::scriptEngine() const
{
    return m_host ? qmlEngine(m_host.data()) : nullptr;
}

QString PosOverlayPresenter::form(qreal windowWidth) const { return posOverlayFormName(formFor(windowWidth)); }
qreal PosOverlayPresenter::panelWidth(qreal requested, qreal windowWidth) const
{
    return sidePanelWidth(requested, windowWidth);
}
qreal PosOverlayPresenter::sheetHeight(qreal windowHeight, qreal topInset, qreal factor) const
{
    return mobileSheetHeight(windowHeight, topInset, factor);
}
qreal PosOverlayPresenter::contentHeight(qreal windowHeight, qreal keyboardInset) const
{
    return keyboardContentHeight(windowHeight, keyboardInset);
}

// --- opening ------------------------------------------------------------------

void PosOverlayPresenter::openOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                                      bool useSafeArea, Done done)
{
    // The captures are copies, since the caller's references may be gone when the timer fires. The
    // QPointers are taken at the request, so an object deleted during the wait shows up as null,
    // whereas the raw pointers in the properties would dangle.
    QTimer::singleShot(0, this, [=, this, done = std::move(done), objects = objectsOf(properties)]() mutable {
        if (anyGone(objects)) {
            runDone(done, std::nullopt);
            return;
        }
        // The window's width at opening time decides the form.
        const qreal width = m_host ? m_host->width() : 0;
        insertNow(formFor(width), content, properties, panelWidth, useSafeArea, std::move(done), {});
    });
}

void PosOverlayPresenter::open(PosOverlayForm form, const QVariant &content, const QVariantMap &properties,
                               qreal panelWidth, bool useSafeArea, Done done, PosOverlayBarrier barrier,
                               QObject *dismissWith)
{
    QList<QPointer<QObject>> objects = objectsOf(properties);
    // A null dismissWith must stay out of the list: it would look like an object already gone, and
    // the surface would never open.
    if (dismissWith)
        objects << dismissWith;
    const QPointer<QObject> tie(dismissWith);
    QTimer::singleShot(0, this, [=, this, done = std::move(done), objects = std::move(objects)]() mutable {
        if (anyGone(objects)) {
            runDone(done, std::nullopt);
            return;
        }
        insertNow(form, content, properties, panelWidth, useSafeArea, std::move(done), barrier, tie.data());
    });
}

void PosOverlayPresenter::insertNow(PosOverlayForm form, const QVariant &content, const QVariantMap &properties,
                                    qreal panelWidth, bool useSafeArea, Done done, PosOverlayBarrier barrier,
                                    QObject *dismissWith)
{
    if (!m_host) {
        // Nowhere to open it: answer nothing.
        runDone(done, std::nullopt);
        return;
    }
    Entry entry;
    entry.id = m_nextId++;
    entry.form = form;
    entry.content = content;
    entry.properties = properties;
    // Only a side panel's width is bounded, once, against the host's width at opening; a later
    // resize does not change the stored value.
    entry.panelWidth = form == PosOverlayForm::sidePanel ? sidePanelWidth(panelWidth, m_host->width()) : panelWidth;
    entry.useSafeArea = useSafeArea;
    // A negative opacity such as -1 becomes 0.45 or 0.5, while 0 is kept and leaves the shade
    // fully clear.
    if (barrier.opacity < 0)
        barrier.opacity = form == PosOverlayForm::sidePanel ? 0.45 : 0.5;
    entry.barrier = barrier;
    entry.done = std::move(done);
    if (dismissWith) {
        // The watch captures the id, not the row, because rows shift when an earlier surface is
        // removed.
        const int id = entry.id;
        entry.dismissWatch = connect(dismissWith, &QObject::destroyed, this, [this, id] { dismiss(id); });
    }
    const int row = static_cast<int>(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(std::move(entry));
    endInsertRows();
    emit countChanged();
}

PosOverlayPresenter::Done PosOverlayPresenter::jsDone(const QJSValue &callback)
{
    if (!callback.isCallable())
        return {};
    return [this, callback](const std::optional<QVariant> &result) mutable {
        QJSEngine *engine = scriptEngine();
        // Stays undefined when there is no result, and also when no host is attached to supply an
        // engine.
        QJSValue answer;
        if (result && engine)
            answer = engine->toScriptValue(*result);
        // A script error comes back as a value, not as a C++ exception, so the catch in runDone()
        // would not see it.
        const QJSValue ret = callback.call({answer});
        if (ret.isError())
            qWarning("Overlay result handler failed: %s", qPrintable(ret.toString()));
    };
}

void PosOverlayPresenter::showOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                                      const QJSValue &onClosed, bool useSafeArea)
{
    openOverlay(content, properties, panelWidth, useSafeArea, jsDone(onClosed));
}

void PosOverlayPresenter::showBottomSheet(const QVariant &content, const QVariantMap &properties,
                                          const QJSValue &onClosed, bool useSafeArea)
{
    open(PosOverlayForm::bottomSheet, content, properties, 0, useSafeArea, jsDone(onClosed));
}

void PosOverlayPresenter::showSidePanel(const QVariant &content, const QVariantMap &properties, qreal width,
                                        const QJSValue &onClosed)
{
    open(PosOverlayForm::sidePanel, content, properties, width, true, jsDone(onClosed));
}

void PosOverlayPresenter::showDialog(const QVariant &content, const QVariantMap &properties,
                                     const QJSValue &onClosed)
{
    open(PosOverlayForm::dialog, content, properties, 0, true, jsDone(onClosed));
}

// --- closing ------------------------------------------------------------------

void PosOverlayPresenter::runDone(const Done &done, const std::optional<QVariant> &result)
{
    if (!done)
        return;
    // A failing result handler must not take the UI down with it.
    try {
        done(result);
    } catch (const std::exception &e) {
        qWarning("Overlay result handler failed: %s", e.what());
    } catch (...) {
        qWarning("Overlay result handler failed");
    }
}

void PosOverlayPresenter::finish(int surfaceId, const std::optional<QVariant> &result)
{
    const int row = rowOf(surfaceId);
    // A second close, or one for a row already removed, ends here, so the answer is given at most
    // once.
    if (row < 0 || m_entries[row].closing)
        return;
    Entry &entry = m_entries[row];
    // Set before any signal goes out, so that a slot calling close() again is turned away by the
    // check above.
    entry.closing = true;
    // With the default times, a close 100 ms after a key or lift is the user's, and one after 400
    // ms is by itself. Before the first such event the clock is invalid, which also counts as by
    // itself.
    const bool byItself = !m_sinceAct.isValid() || m_sinceAct.elapsed() > m_tapCatch.userAct.count();
    if (entry.barrier.modal && byItself && m_tapCatch.catchFor.count() > 0) {
        const bool was = m_catch.isActive();
        m_catch.start();
        if (!was)
            emit catchingTapsChanged();
    }
    disconnect(entry.dismissWatch);
    // The properties may point at state that the answer handler releases.
    entry.properties.clear();
    // The handler moves to a local because release() below can remove the entry; after that the
    // entry reference must not be used.
    Done done = std::move(entry.done);
    entry.done = {};
    const QModelIndex idx = index(row);
    emit dataChanged(idx, idx, {ClosingRole});
    // Without a live container there is no exit to wait for, so the row goes at once. Otherwise
    // the delegate's release() and the 1500 ms timer both lead to removal, and whichever comes
    // second finds no row.
    if (!entry.container) {
        release(surfaceId);
    } else {
        QTimer::singleShot(releaseFallbackMs, this, [this, surfaceId] { release(surfaceId); });
    }
    // The answer comes last, when this function no longer needs the list, as the handler may open
    // or close surfaces itself.
    runDone(done, result);
}

void PosOverlayPresenter::close(int surfaceId, const QVariant &result) { finish(surfaceId, result); }

void PosOverlayPresenter::dismiss(int surfaceId) { finish(surfaceId, std::nullopt); }

void PosOverlayPresenter::closeFrom(QQuickItem *item, const QVariant &result)
{
    const int id = surfaceOf(item);
    // Ids start at 1, so 0 from surfaceOf() means no surface.
    if (id > 0)
        finish(id, result);
    else
        qWarning("Overlays.closeFrom: the item is not inside an open surface");
}

void PosOverlayPresenter::dismissFrom(QQuickItem *item)
{
    const int id = surfaceOf(item);
    if (id > 0)
        finish(id, std::nullopt);
}

void PosOverlayPresenter::release(int surfaceId)
{
    const int row = rowOf(surfaceId);
    if (row < 0)
        return;
    // Without a live container, finish() calls back here at once and the row, now closing, is
    // removed. With one, the row waits for another release() or the fallback.
    if (!m_entries[row].closing) {
        // Released without a close (the host went away): answer nothing first.
        finish(surfaceId, std::nullopt);
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

int PosOverlayPresenter::rowOf(int surfaceId) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == surfaceId)
            return static_cast<int>(i);
    }
    return -1;
}

int PosOverlayPresenter::surfaceOf(QQuickItem *item) const
{
    // Walking up from the item, the nearest enclosing container wins; a null item gives 0.
    for (QQuickItem *it = item; it; it = it->parentItem()) {
        for (const Entry &e : m_entries) {
            if (e.container == it)
                return e.id;
        }
    }
    return 0;
}

// --- host ---------------------------------------------------------------------

void PosOverlayPresenter::attachHost(QQuickItem *host)
{
    if (m_host == host)
        return;
    if (m_host)
        disconnect(m_host, &QQuickItem::windowChanged, this, &PosOverlayPresenter::watchWindow);
    m_host = host;
    if (host)
        connect(host, &QQuickItem::windowChanged, this, &PosOverlayPresenter::watchWindow);
    // The signal reports only later changes, so a host that already sits in a window needs this
    // direct call.
    watchWindow();
    emit hostChanged();
}

void PosOverlayPresenter::watchWindow()
{
    QWindow *window = m_host ? m_host->window() : nullptr;
    moveWindowEventFilter(this, m_window, window);
}

void PosOverlayPresenter::setTapCatch(PosOverlayTapCatch times)
{
    m_tapCatch = times;
    m_catch.setInterval(times.catchFor);
}

bool PosOverlayPresenter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::KeyPress:
        // Only the time is noted, for finish() to compare against; the false returned below lets
        // the event travel on.
        if (watched == m_window)
            m_sinceAct.start();
        break;
    default:
        break;
    }
    return false;
}

void PosOverlayPresenter::detachHost(QQuickItem *host)
{
    // A host that has already been replaced may detach late, and must not take the new host's
    // surfaces with it.
    if (m_host != host)
        return;
    disconnect(host, &QQuickItem::windowChanged, this, &PosOverlayPresenter::watchWindow);
    m_host = nullptr;
    watchWindow();
    // The surfaces went with their host: answer nothing for the open ones.
    QList<Done> pending;
    for (Entry &e : m_entries) {
        // Closing surfaces have had their answer from finish(). The other handlers are moved out
        // because clearing the list destroys the entries.
        if (!e.closing && e.done)
            pending << std::move(e.done);
    }
    if (!m_entries.isEmpty()) {
        // Fallback timers and dismiss watches of the old rows may still fire later; their ids are
        // gone from the list, so they do nothing.
        beginResetModel();
        m_entries.clear();
        endResetModel();
        emit countChanged();
    }
    emit hostChanged();
    // Handlers run once the model and host are settled, and from a local list, so they may ask for
    // new surfaces.
    for (const Done &done : pending)
        runDone(done, std::nullopt);
}

void PosOverlayPresenter::registerSurface(int surfaceId, QQuickItem *container)
{
    // Until this call, surfaceOf() cannot find the surface's items and a close removes the row
    // without waiting for an exit. An id already removed is ignored.
    const int row = rowOf(surfaceId);
    if (row >= 0)
        m_entries[row].container = container;
}

// --- model --------------------------------------------------------------------

int PosOverlayPresenter::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PosOverlayPresenter::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Entry &e = m_entries[index.row()];
    switch (role) {
    case SurfaceIdRole:
        return e.id;
    case FormRole:
        return posOverlayFormName(e.form);
    case ContentRole:
        // QML tells a URL (loaded there) from a component by its type.
        if (e.content.metaType() == QMetaType::fromType<QUrl>())
            return e.content.toUrl().toString();
        return e.content;
    case PropertiesRole:
        return e.properties;
    case PanelWidthRole:
        return e.panelWidth;
    case UseSafeAreaRole:
        return e.useSafeArea;
    case ClosingRole:
        return e.closing;
    case BarrierOpacityRole:
        return e.barrier.opacity;
    case BarrierDismissibleRole:
        return e.barrier.dismissible;
    case BarrierModalRole:
        return e.barrier.modal;
    default:
        return {};
    }
}

QHash<int, QByteArray> PosOverlayPresenter::roleNames() const
{
    // QML delegates read the rows by these names, so a rename must be made there too.
    return {{SurfaceIdRole, "surfaceId"},   {FormRole, "form"},
            {ContentRole, "content"},       {PropertiesRole, "properties"},
            {PanelWidthRole, "panelWidth"}, {UseSafeAreaRole, "useSafeArea"},
            {ClosingRole, "closing"},       {BarrierOpacityRole, "barrierOpacity"},
            {BarrierDismissibleRole, "barrierDismissible"}, {BarrierModalRole, "barrierModal"}};
}

void showPosOverlay(const QVariant &content, const QVariantMap &properties, qreal panelWidth,
                    PosOverlayPresenter::Done done, bool useSafeArea)
{
    // The form is not fixed here but a turn later, from the host's width at that time.
    PosOverlayPresenter::instance()->openOverlay(content, properties, panelWidth, useSafeArea, std::move(done));
}

void showPosBottomSheet(const QVariant &content, const QVariantMap &properties, bool useSafeArea,
                        PosOverlayPresenter::Done done)
{
    PosOverlayPresenter::instance()->open(PosOverlayForm::bottomSheet, content, properties, 0, useSafeArea,
                                          std::move(done));
}

void showPosSidePanel(const QVariant &content, const QVariantMap &properties, qreal width,
                      PosOverlayPresenter::Done done)
{
    PosOverlayPresenter::instance()->open(PosOverlayForm::sidePanel, content, properties, width, true,
                                          std::move(done));
}

qreal posMobileSheetHeight(qreal windowHeight, qreal topInset, qreal factor)
{
    return PosOverlayPresenter::mobileSheetHeight(windowHeight, topInset, factor);
}

qreal posKeyboardInset() { return PosOverlayPresenter::instance()->keyboardInset(); }
