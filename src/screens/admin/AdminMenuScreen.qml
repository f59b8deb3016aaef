import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The menu editor under its host's frame. Every rule lives in AdminMenuScreenState.
Item {
    id: root
    objectName: "adminMenuScreen"
    property QtObject state: null
    readonly property string view: state ? state.view : "spinner"
    readonly property bool handheldLayout: Theme.handheld(Window.width, Window.height)

    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })
    Binding {
        target: root.state
        property: "handheld"
        value: root.handheldLayout
        when: root.state !== null
    }

    PosSpinner {
        visible: root.view === "spinner"
        anchors.centerIn: parent
        width: 32
        height: 32
        color: Theme.primary
    }
    AdminErrorPane {
        objectName: "menuErrorPane"
        visible: root.view === "error"
        anchors.fill: parent
        message: root.state ? root.state.error : ""
        onRetry: root.state.refresh()
    }
    Loader {
        anchors.fill: parent
        active: root.view === "guide"
        sourceComponent: AdminMenuSetupGuide {
            hasAction: root.state.guideHasAction
            onStarted: root.state.startGuide()
        }
    }
    Column {
        id: editor
        visible: root.view === "editor"
        anchors.fill: parent

        AdminToolbar {
            id: toolbar
            visible: root.state !== null && root.state.handheld
            height: visible ? implicitHeight : 0
            width: parent.width
            stackWhenNarrow: true
            leading: AdminMenuSearchField {
                objectName: "menuSearch"
                width: Math.min(420, toolbar.width - 24)
                hint: L10n.posText("adminMenuSearch", "Search categories & items", L10n.revision)
                clearable: true
                text: root.state ? root.state.search : ""
                onEdited: function(text) { root.state.search = text }
            }
            actions: [
                PosIconButton {
                    objectName: "refreshButton"
                    width: 44; height: 44
                    icon: "refresh"
                    background: Theme.surfaceMuted
                    tooltip: L10n.text("commonRefresh", L10n.revision)
                    busy: root.state !== null && root.state.loading
                    enabled: root.state !== null && !root.state.loading
                    onClicked: root.state.refresh()
                },
                PosDialogButton {
                    objectName: "reorderButton"
                    visible: root.state !== null && root.state.canOpenReorder
                    icon: "swap_vert"
                    text: L10n.posText("adminMenuReorder", "Reorder", L10n.revision)
                    kind: "outlined"
                    enabled: root.state !== null && !root.state.mutating && root.state.hasCategories
                    onClicked: root.state.openReorder()
                },
                PosDialogButton {
                    objectName: "newCategoryButton"
                    visible: root.state !== null && root.state.canEditCategories
                    icon: "create_new_folder"
                    text: L10n.text("adminNewCategory", L10n.revision)
                    kind: "outlined"
                    enabled: root.state !== null && !root.state.mutating
                    onClicked: root.state.newCategory()
                },
                PosDialogButton {
                    objectName: "newItemButton"
                    visible: root.state !== null && root.state.canManageItems
                    icon: "add"
                    text: L10n.text("adminItem", L10n.revision)
                    enabled: root.state !== null && !root.state.mutating && root.state.hasCategories
                    onClicked: root.state.newItem(-1)
                }
            ]
        }
        PosText {
            id: summary
            objectName: "menuSummary"
            visible: root.state !== null && root.state.handheld && root.state.hasCategories
            x: 14
            width: parent.width - 28
            height: visible ? 32 : 0
            verticalAlignment: Text.AlignVCenter
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            text: root.state ? root.state.summary : ""
            color: Theme.inkMuted
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        AdminInlineError {
            id: inlineError
            objectName: "menuInlineError"
            parent: editor.parent
            floating: true
            visible: editor.visible && root.state !== null && root.state.error.length > 0
            message: root.state ? root.state.error : ""
            onDismissed: root.state.clearError()
        }
        Item {
            id: bodyArea
            width: parent.width
            height: editor.height - toolbar.height - summary.height
            readonly property string kind: root.state ? root.state.body : ""

            AdminEmptyPane {
                objectName: "menuEmptyPane"
                visible: bodyArea.kind === "empty" || bodyArea.kind === "nomatch"
                anchors.fill: parent
                icon: bodyArea.kind === "nomatch" ? "search_off" : "restaurant_menu"
                title: bodyArea.kind === "nomatch" ? L10n.text("adminMenuNoMatch", L10n.revision) : L10n.text("adminMenuEmpty", L10n.revision)
                message: bodyArea.kind === "nomatch" ? L10n.text("adminMenuNoMatchHint", L10n.revision) : L10n.text("adminMenuEmptyHint", L10n.revision)
                action: bodyArea.kind === "empty" && root.state && root.state.canEditCategories ? newCategoryAction : null
                onDragEnded: if (contentY < -60) root.state.refresh()
            }
            Component {
                id: newCategoryAction
                PosDialogButton {
                    icon: "add"
                    text: L10n.text("adminNewCategory", L10n.revision)
                    enabled: !root.state.mutating
                    onClicked: root.state.newCategory()
                }
            }
            Loader {
                anchors.fill: parent
                active: bodyArea.kind === "mobile"
                sourceComponent: AdminMobileMenuBrowser { state: root.state }
            }
            Loader {
                anchors.fill: parent
                active: bodyArea.kind === "desktop"
                sourceComponent: AdminDesktopMenuBrowser { state: root.state }
            }
        }
    }
}
