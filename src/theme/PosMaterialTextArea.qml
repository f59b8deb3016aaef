import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Kovra.Kit

// Every TextArea of the app, with the input style and selection of PosMaterialTextField.
T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + 1 + topPadding + bottomPadding)

    // The theme's filled, outlined input: muted fill, radius-16 outline,
    // 1 px in the border colour, 2 px in the brand colour while focused.
    leftPadding: ThemeControls.input.paddingH
    rightPadding: ThemeControls.input.paddingH
    topPadding: ThemeControls.input.paddingV
    bottomPadding: ThemeControls.input.paddingV

    color: enabled ? Material.foreground : Material.hintTextColor
    selectionColor: Theme.alpha(Material.accentColor, 0.3)
    selectedTextColor: color
    placeholderTextColor: Material.hintTextColor
    cursorDelegate: CursorDelegate { }

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 48
        radius: ThemeControls.input.radius
        color: ThemeControls.input.fill
        border.width: control.activeFocus ? ThemeControls.input.focusedBorderWidth : ThemeControls.input.borderWidth
        border.color: control.activeFocus ? ThemeControls.input.focusedBorder : ThemeControls.input.border
    }
}
