import QtQuick
import QtQuick.Controls.Material
import Kovra.Kit

// The theme's Material colours on the window itself. Popups (a drop-down's
// list, a menu, the file dialog) lie on the window's overlay and take part of
// their look from the window rather than from the item that opened them: a
// window left at Material's defaults draws them light in the dark theme, or a
// dark list's white text on a light box.
Item {
    id: root
    readonly property var window: root.Window.window
    // Material's accent: the brand as text that reads on a surface and on a
    // list's highlighted row (Material lays a fifth of black, or a quarter of
    // white in dark, over the surface), as a drop-down draws its current choice in it.
    readonly property color accent: Theme.readableOn(Theme.primaryInk,
                                                     Theme.dark ? Theme.blend(Theme.surface, "white", 0.3)
                                                                : Theme.blend(Theme.surface, "black", 0.2))

    Binding { target: root.window; when: root.window !== null; property: "Material.theme"; value: Theme.dark ? Material.Dark : Material.Light }
    Binding { target: root.window; when: root.window !== null; property: "Material.accent"; value: root.accent }
    Binding { target: root.window; when: root.window !== null; property: "Material.primary"; value: Theme.primary }
    Binding { target: root.window; when: root.window !== null; property: "Material.background"; value: Theme.surface }
    Binding { target: root.window; when: root.window !== null; property: "Material.foreground"; value: Theme.ink }
}
