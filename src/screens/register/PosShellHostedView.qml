import QtQuick

// Loads a view of another part of the register by URL, or, while that view
// is not built into the program, its fallback (by default the slot text).
Loader {
    id: root
    property string url: ""
    property string missingText: ""
    // Live inputs of the view: set again whenever the object changes.
    property var props: ({})
    // The shell's state, which knows what is built in.
    property QtObject shell: null
    property Component fallback: slot

    readonly property bool built: shell !== null && url.length > 0 && shell.viewExists(url)

    function apply() {
        if (!built || !item)
            return
        for (const key in props) {
            if (item[key] !== props[key])
                item[key] = props[key]
        }
    }

    onPropsChanged: apply()
    onLoaded: apply()
    Component.onCompleted: {
        if (built)
            setSource(url, props)
        else
            sourceComponent = fallback
    }

    Component {
        id: slot
        PosShellSlot { text: root.missingText }
    }
}
