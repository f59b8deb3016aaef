import QtQuick

// Text of the kit: Inter, ink, and always plain text, because labels carry
// server, customer and translation texts that must never be read as markup.
Text {
    textFormat: Text.PlainText
    font.family: Theme.fontFamily
    font.pixelSize: 14
    color: Theme.ink
}
