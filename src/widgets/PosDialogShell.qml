import QtQuick
import Kovra.Kit

// The frame of every dialog: a coloured header, a scrolling body and a
// footer of actions. Dialog form: a card centred in the space it fills, kept
// clear of the window edges. Full-screen form: a page of its own.
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property string icon: "info_outline"
    property color accent: Theme.primary
    // The header's role: "accent" (the brand's, blue in dark), "success" or "danger".
    property string tone: "accent"
    property real maxWidth: 420
    // Share of the window height the dialog card may take.
    property real maxHeightFraction: 0.9
    // A function; when given, the header shows a close button running it.
    property var closeAction: null
    property bool fullScreen: false
    property var headerGradient: Theme.modalHeader(root.tone, root.accent)
    // Text.ElideMiddle keeps the title on one line with both ends shown (a
    // file name's extension, say).
    property int titleElide: Text.ElideRight
    default property alias body: bodyColumn.data
    property alias footer: footerSlot.data

    readonly property color softBackground: Theme.softBackground(accent, Theme.dark)
    readonly property color softForeground: Theme.softForeground(accent, Theme.dark)
    readonly property bool hasClose: typeof closeAction === "function"
    readonly property bool hasFooter: footerSlot.children.length > 0
    readonly property real sideMargin: Kit.dialogMargin(Window.width)

    // Scrolls the body so that an item of it is in view (a field that says why Save refused it).
    function reveal(item) {
        const flick = root.fullScreen ? pageBody : dialogBody
        if (!item || flick.contentHeight <= flick.height)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 8)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, bottom - flick.height + 8)
    }

    implicitWidth: maxWidth + 2 * sideMargin
    implicitHeight: card.naturalHeight + 48

    // --- dialog form --------------------------------------------------------
    Item {
        id: card
        objectName: "dialogCard"
        visible: !root.fullScreen
        readonly property real maxCardHeight: Math.max(0, Math.min(root.height * root.maxHeightFraction, root.height - 48))
        readonly property real naturalHeight: header.height + dialogBody.naturalHeight + footerBox.height
        width: Math.max(0, Math.min(root.maxWidth, root.width - 2 * root.sideMargin))
        height: Math.min(naturalHeight, maxCardHeight)
        anchors.centerIn: parent

        PosBox {
            anchors.fill: parent
            radius: 22
            color: Theme.surface
        }
        // A tap on the card (a disabled button among it) is the dialog's: it
        // never falls through to the barrier, which would close the dialog.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        PosBox {
            id: header
            objectName: "dialogHeader"
            width: parent.width
            height: headerRow.implicitHeight + 32
            topLeftRadius: 22
            topRightRadius: 22
            bottomLeftRadius: 0
            bottomRightRadius: 0
            gradient: root.headerGradient

            Row {
                id: headerRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 18
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12

                Item {
                    width: 44
                    height: 44
                    anchors.verticalCenter: parent.verticalCenter
                    PosShadow {
                        anchors.fill: parent
                        anchors.margins: -spread
                        radius: 12
                        shadows: [{ "dx": 0, "dy": 3, "blur": 10, "color": Qt.rgba(0, 0, 0, 0.16) }]
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: "white"
                    }
                    PosIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        name: root.icon
                        // The dark soft foreground is a pale tint that vanishes on white.
                        color: Theme.dark ? root.accent : root.softForeground
                    }
                }

                Column {
                    width: headerRow.width - 44 - headerRow.spacing - (closeButton.visible ? closeButton.width + headerRow.spacing : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    PosText {
                        objectName: "dialogTitle"
                        width: parent.width
                        text: root.title
                        color: "white"
                        font.pixelSize: 17
                        font.weight: 900
                        font.letterSpacing: -0.3
                        wrapMode: root.titleElide === Text.ElideRight ? Text.Wrap : Text.NoWrap
                        maximumLineCount: root.titleElide === Text.ElideRight ? 2 : 1
                        elide: root.titleElide
                    }
                    PosText {
                        width: parent.width
                        visible: root.subtitle.length > 0
                        text: root.subtitle
                        // Whole white: the header fill is only as deep as white text needs.
                        color: "white"
                        font.pixelSize: 13
                        font.weight: 600
                        lineHeight: 1.25
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                    }
                }

                PosIconButton {
                    id: closeButton
                    objectName: "dialogClose"
                    visible: root.hasClose
                    width: 40
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    iconSize: 22
                    color: "white"
                    tooltip: L10n.text("commonClose", L10n.revision)
                    onClicked: root.closeAction()
                }
            }
        }

        Flickable {
            id: dialogBody
            readonly property real naturalHeight: bodyHolder.implicitHeight
            anchors.top: header.bottom
            anchors.bottom: footerBox.top
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: bodyHolder.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
        }

        PosBox {
            id: footerBox
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.hasFooter ? footerSlot.implicitHeight + 28 : 0
            visible: root.hasFooter
            topLeftRadius: 0
            topRightRadius: 0
            bottomLeftRadius: 22
            bottomRightRadius: 22
            color: Theme.canvas
            borderSides: "top"
            borderWidth: 1
            borderColor: Theme.alpha(Theme.border, 0.9)
        }
    }

    // --- full-screen form -----------------------------------------------------
    Rectangle {
        id: page
        visible: root.fullScreen
        anchors.fill: parent
        color: Theme.canvas
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Row {
            id: pageHeader
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 16
            anchors.rightMargin: 8
            anchors.topMargin: 4
            spacing: 10
            height: Math.max(40, pageTitles.implicitHeight) + 8

            Rectangle {
                width: 40
                height: 40
                radius: 12
                anchors.verticalCenter: parent.verticalCenter
                color: root.softBackground
                PosIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: root.icon
                    color: root.softForeground
                }
            }
            Column {
                id: pageTitles
                anchors.verticalCenter: parent.verticalCenter
                width: pageHeader.width - 40 - pageHeader.spacing - (pageClose.visible ? 36 + pageHeader.spacing : 0)
                spacing: 2
                PosText {
                    width: parent.width
                    text: root.title
                    font.pixelSize: Theme.titleMedium.size
                    font.weight: 800
                    font.letterSpacing: -0.2
                    color: Theme.ink
                    elide: root.titleElide
                }
                PosText {
                    width: parent.width
                    visible: root.subtitle.length > 0
                    text: root.subtitle
                    font.pixelSize: 13
                    font.weight: 500
                    lineHeight: 1.3
                    color: Theme.inkMuted
                    wrapMode: Text.Wrap
                }
            }
            PosIconButton {
                id: pageClose
                anchors.verticalCenter: parent.verticalCenter
                visible: root.hasClose
                width: 36
                height: 36
                radius: 12
                background: root.softBackground
                color: root.softForeground
                icon: "close"
                iconSize: 20
                tooltip: L10n.text("commonClose", L10n.revision)
                onClicked: root.closeAction()
            }
        }

        Flickable {
            id: pageBody
            anchors.top: pageHeader.bottom
            anchors.bottom: pageFooter.top
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: bodyHolder.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            onMovementStarted: Qt.inputMethod.hide()
        }

        Rectangle {
            id: pageFooter
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.hasFooter ? footerSlot.implicitHeight + 28 : 0
            visible: root.hasFooter
            color: Theme.surface
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.alpha(Theme.border, 0.9)
            }
        }
    }

    // The body and footer move into whichever form is shown.
    Item {
        id: bodyHolder
        parent: root.fullScreen ? pageBody.contentItem : dialogBody.contentItem
        readonly property real padTop: root.fullScreen ? 8 : 18
        readonly property real padBottom: root.fullScreen
                                          ? 12 + Math.max(0, Math.min(24, Qt.inputMethod.keyboardRectangle.height))
                                          : 12
        readonly property real padSide: root.fullScreen ? 16 : 20
        width: parent ? parent.width : 0
        implicitHeight: bodyColumn.implicitHeight + padTop + padBottom
        height: implicitHeight

        Column {
            id: bodyColumn
            x: bodyHolder.padSide
            y: bodyHolder.padTop
            width: bodyHolder.width - 2 * bodyHolder.padSide
        }
    }

    Item {
        id: footerSlot
        parent: root.fullScreen ? pageFooter : footerBox
        x: 16
        y: 12
        width: parent ? parent.width - 32 : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        height: implicitHeight
    }
}
