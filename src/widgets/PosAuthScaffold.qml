import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit

// The page frame of the sign-in, setup, pairing and connection-error
// screens. Wide windows (960 px and up, when allowed) show the hero side
// panel beside the content; otherwise the brand mark sits above the content
// on the soft canvas gradient.
Item {
    id: root

    property color accent: Theme.primary
    default property alias content: contentSlot.data
    property string title: ""
    property string icon: ""
    property string headline: ""
    // The signed-in branch's branding; the default one before a bootstrap.
    property var branding: brandingSource.branding
    property string serverUrl: ""
    property string restaurantLogoUrl: ""
    property string subtitle: ""
    property string personLine: ""
    property string initial: ""
    property var clockTime: null
    property string fallbackText: ""
    property string footnote: ""
    property bool showClock: true
    property real contentWidth: 420
    property real platformLogoHeight: 44
    property real compactMarkHeight: 40
    property bool stretch: false
    property bool sidePanelAllowed: true
    // The content keeps its place whichever mark sits above it and whether a
    // footer shows below, so rows stay under a finger while a branch's logos
    // and branding arrive or drop away: the mark keeps the box of the shipped
    // platform logo (a larger one is drawn smaller in it), and the box and its
    // gap stay when no mark shows.
    property bool steadyContent: false
    property real windowWidth: width
    // Toasts appear at the top of the content side; this band above the
    // scrolling content keeps every heading and field out from under them.
    // It fits the tallest toast (three lines) 12 px below the top.
    property real toastBand: 104

    // Parts drawn by the sign-in and about screens. heroPanel gets accent,
    // title, icon, headline, restaurantLogoUrl, subtitle, personLine, initial,
    // clockTime, fallbackText, footnote and showClock; platformLogo gets
    // branding, serverUrl, logoHeight and maxWidth; poweredBy gets branding,
    // serverUrl and compact.
    property Component heroPanel: null
    property Component platformLogo: Component { PosPlatformLogo {} }
    property Component poweredBy: Component { PosPoweredBy {} }

    PosBrandingSource {
        id: brandingSource
        controller: typeof PosController !== "undefined" ? PosController : null
    }

    readonly property var layout: Kit.auth(windowWidth, sidePanelAllowed, contentWidth, stretch)
    readonly property bool wide: layout.wide
    readonly property bool hasRestaurantLogo: restaurantLogoUrl.length > 0
    // The box a steady mark keeps: the shipped platform logo's (cropped to its
    // middle half), else the compact restaurant mark's before its logo loads.
    readonly property real steadyMarkHeight: platformLogo !== null ? platformLogoHeight / 2 : compactMarkHeight + 20
    // The powered-by line shows where the branding asks for it.
    readonly property bool showsPoweredBy: poweredBy !== null && !!branding && branding.powered_by_visible === true

    // Binds each named property of a part to a value of the frame, so a
    // ticking clock, a language switch or a later branding reaches a part
    // that was made earlier.
    function assign(item, values) {
        for (const key in values) {
            if (item.hasOwnProperty(key))
                item[key] = Qt.binding(values[key])
        }
    }
    function bindFrom(item, keys) {
        const values = {}
        for (const key of keys)
            values[key] = (function(name) { return function() { return root[name] } })(key)
        assign(item, values)
    }

    // --- wide: hero panel (5) beside the content pane (4) ---------------------
    Row {
        anchors.fill: parent
        visible: root.wide

        Loader {
            width: parent.width * 5 / 9
            height: parent.height
            active: root.wide && root.heroPanel !== null
            sourceComponent: root.heroPanel
            onLoaded: root.bindFrom(item, [
                "accent", "title", "icon", "headline", "restaurantLogoUrl", "subtitle",
                "personLine", "initial", "clockTime", "fallbackText", "footnote", "showClock"
            ])
        }

        Rectangle {
            id: rightPane
            width: parent.width * 4 / 9
            height: parent.height
            color: Theme.canvas
            // The row places the pane after it is made.
            onXChanged: root.publishToastLane()

            Flickable {
                id: widePane
                anchors.fill: parent
                anchors.topMargin: root.toastBand
                contentWidth: width
                contentHeight: Math.max(height, wideColumn.implicitHeight + 32)
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                // Always shown while the page is taller than the window.
                ScrollIndicator.vertical: ScrollIndicator { active: widePane.contentHeight > widePane.height }

                Column {
                    id: wideColumn
                    readonly property bool steady: root.steadyContent && root.platformLogo !== null
                    width: Math.min(root.contentWidth, widePane.width - 80)
                    x: (widePane.width - width) / 2
                    y: Math.max(0, (widePane.height - 32
                                    - (steady ? root.steadyMarkHeight + 22 + wideContentHost.height
                                              : implicitHeight)) / 2)
                    spacing: 0

                    Item {
                        width: parent.width
                        height: wideColumn.steady ? root.steadyMarkHeight : wideLogo.height
                        visible: wideColumn.steady || wideLogo.active
                        Loader {
                            id: wideLogo
                            active: root.wide && !root.hasRestaurantLogo && root.platformLogo !== null
                            visible: active
                            sourceComponent: root.platformLogo
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            transformOrigin: Item.Bottom
                            scale: height > parent.height ? parent.height / height : 1
                            onLoaded: root.assign(item, { branding: () => root.branding, serverUrl: () => root.serverUrl,
                                                          logoHeight: () => root.platformLogoHeight, maxWidth: () => 300,
                                                          crop: () => true })
                        }
                    }
                    Item {
                        width: 1
                        height: 22
                        visible: wideColumn.steady || (!root.hasRestaurantLogo && root.platformLogo !== null)
                    }
                    Item {
                        id: wideContentHost
                        width: parent.width
                        height: contentSlot.implicitHeight
                    }
                    Item {
                        width: 1
                        height: 20
                        visible: root.hasRestaurantLogo && root.showsPoweredBy
                    }
                    Loader {
                        active: root.wide && root.hasRestaurantLogo && root.showsPoweredBy
                        visible: active
                        sourceComponent: root.poweredBy
                        anchors.horizontalCenter: parent.horizontalCenter
                        onLoaded: root.assign(item, { branding: () => root.branding, serverUrl: () => root.serverUrl,
                                                      compact: () => true, maxRowWidth: () => wideColumn.width })
                    }
                }
            }
        }
    }

    // --- narrow: brand mark above the content on the soft gradient -------------
    PosBox {
        anchors.fill: parent
        visible: !root.wide
        gradient: Theme.softCanvas(root.accent)

        Flickable {
            id: narrowPane
            anchors.fill: parent
            anchors.margins: root.layout.padding
            anchors.topMargin: Math.max(root.layout.padding, root.toastBand)
            contentWidth: width
            // The last line keeps a margin below it when the page scrolls.
            contentHeight: Math.max(height, narrowColumn.implicitHeight + root.layout.padding)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollIndicator.vertical: ScrollIndicator { active: narrowPane.contentHeight > narrowPane.height }
            onMovementStarted: Qt.inputMethod.hide()

            Column {
                id: narrowColumn
                width: Math.min(root.layout.columnWidth, narrowPane.width)
                x: (narrowPane.width - width) / 2
                y: root.layout.centerVertically && !root.stretch
                   ? Math.max(0, (narrowPane.height
                                  - (root.steadyContent ? root.steadyMarkHeight + 20 + narrowContentHost.height
                                                        : implicitHeight)) / 2)
                   : 0
                height: root.stretch ? Math.max(narrowPane.height, implicitHeight) : implicitHeight
                spacing: 0

                Item {
                    id: brandMarkBox
                    width: parent.width
                    height: root.steadyContent ? root.steadyMarkHeight : brandMark.height
                    Loader {
                        id: brandMark
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        transformOrigin: Item.Bottom
                        scale: height > parent.height ? parent.height / height : 1
                        active: !root.wide
                        sourceComponent: root.hasRestaurantLogo ? compactMark
                                                                : (root.platformLogo !== null ? root.platformLogo : null)
                        onLoaded: {
                            if (!root.hasRestaurantLogo)
                                root.assign(item, { branding: () => root.branding, serverUrl: () => root.serverUrl,
                                                    logoHeight: () => root.platformLogoHeight, maxWidth: () => 300,
                                                    crop: () => true })
                        }
                    }
                }
                Item { width: 1; height: brandMark.item || root.steadyContent ? 20 : 0 }
                Item {
                    id: narrowContentHost
                    width: parent.width
                    height: contentSlot.implicitHeight
                }
                // When stretched, the footer goes to the bottom of the page.
                Item {
                    width: 1
                    height: root.stretch
                            ? Math.max(28, narrowColumn.height - brandMarkBox.height - 20 - narrowContentHost.height
                                       - narrowFooter.height - 8)
                            : 28
                    visible: narrowFooter.active
                }
                Loader {
                    id: narrowFooter
                    active: !root.wide && root.hasRestaurantLogo && root.showsPoweredBy
                    visible: active
                    sourceComponent: root.poweredBy
                    anchors.horizontalCenter: parent.horizontalCenter
                    onLoaded: root.assign(item, { branding: () => root.branding, serverUrl: () => root.serverUrl,
                                                  compact: () => !root.stretch,
                                                  maxRowWidth: () => narrowColumn.width })
                }
                Item { width: 1; height: narrowFooter.active ? 8 : 0 }
            }
        }
    }

    // The one content card moves between the two layouts.
    Item {
        id: contentSlot
        parent: root.wide ? wideContentHost : narrowContentHost
        width: parent ? parent.width : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        height: implicitHeight
        // The card takes the column's width.
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(function() { return contentSlot.width })
        }
    }

    Component {
        id: compactMark
        Item {
            implicitWidth: card.width
            implicitHeight: card.height

            PosShadow {
                anchors.fill: card
                anchors.margins: -spread
                radius: 16
                shadows: Theme.cardShadows(root.accent)
            }
            Rectangle {
                id: card
                width: Math.max(logo.visible ? logo.width : fallback.implicitWidth, 1) + 28
                height: (logo.visible ? logo.height : root.compactMarkHeight) + 20
                radius: 16
                color: "white"
                border.width: 1
                border.color: "#E2E8F0"

                PosNetworkLogo {
                    id: logo
                    x: 14
                    y: 10
                    visible: ready
                    width: implicitWidth
                    height: implicitHeight
                    url: Kit.mediaUrl(root.restaurantLogoUrl, root.serverUrl)
                    maxWidth: 192
                    logoHeight: root.compactMarkHeight
                    // A square logo is allowed 20 px more than the mark height.
                    squareSize: root.compactMarkHeight + 20
                    alignment: Qt.AlignLeft | Qt.AlignVCenter
                }
                PosText {
                    id: fallback
                    visible: !logo.visible
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.fallbackText
                    color: root.accent
                    font.pixelSize: 20
                    font.weight: 900
                }
            }
        }
    }

    // Toasts go over the content side, not over the hero's heading.
    function publishToastLane() {
        if (!visible || width <= 0) {
            Toasts.releaseLane(root)
            return
        }
        const pane = wide ? rightPane : root
        const origin = pane.mapToItem(null, 0, 0)
        Toasts.setLane(root, Qt.rect(origin.x, origin.y, pane.width, toastBand))
    }
    onWidthChanged: publishToastLane()
    onHeightChanged: publishToastLane()
    onWideChanged: publishToastLane()
    onVisibleChanged: publishToastLane()
    Component.onCompleted: publishToastLane()
    Component.onDestruction: Toasts.releaseLane(root)
}
