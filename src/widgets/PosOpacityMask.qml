import QtQuick

// Draws `source` only where `maskSource` is opaque, as a layer.effect or over
// an item. Its shader is baked at build time: the compat effects load a
// shader compiler whose tables alone keep megabytes resident.
ShaderEffect {
    id: effect

    // Set by the layer when used as layer.effect; else an item or texture.
    property var source
    // Drawn into a texture of its own and hidden from the scene.
    property Item maskSource

    readonly property var maskTexture: maskLayer

    ShaderEffectSource {
        id: maskLayer
        sourceItem: effect.maskSource
        hideSource: true
        visible: false
    }

    fragmentShader: "qrc:/widgets/shaders/opacity_mask.frag.qsb"
}
