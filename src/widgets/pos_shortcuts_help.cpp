/*
 * Builds the rows of the keyboard shortcuts help and opens the dialog that lists them. The rows
 * start as plain structs with their texts looked up in PosTranslationStore, and are then flattened
 * into maps that QML can read. No key press is handled here; the rows only describe the shortcuts.
 */
#include "widgets/pos_shortcuts_help.h"

#include "l10n/pos_translation_store.h"
#include "widgets/pos_overlay_await.h"

namespace {

// The English text is decoded as UTF-8 because some labels hold glyphs such as ⇧ and ⌘, which
// Latin-1 would garble; the keys are plain ASCII.
QString txt(const char *key, const char *english)
{
    return PosTranslationStore::text(QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

QStringList PosShortcutRow::badges() const
{
    QStringList parts;
    // The spaces belong to the separator: "F4 / F5" gives F4 and F5, while the search row's bare
    // "/" stays one cap.
    for (const QString &part : keyLabel.split(QStringLiteral(" / "))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts << trimmed;
    }
    return parts;
}

QList<PosShortcutRow> posShortcutRows()
{
    // Pay and Lock register each have two rows; one lookup keeps both titles the same.
    const QString pay = txt("shortcutsPay", "Pay");
    const QString lock = txt("shortcutsLockRegister", "Lock register");
    return {
        {QStringLiteral("/"), txt("shortcutsFocusSearch", "Focus search"),
         txt("shortcutsFocusSearchDesc", "Type to filter the menu")},
        {QStringLiteral("F2"), txt("shortcutsHoldTicket", "Hold ticket"),
         txt("shortcutsHoldTicketDesc", "Park the current cart")},
        {QStringLiteral("F3"), pay, txt("shortcutsPayDesc", "Open the payment flow")},
        {txt("shortcutsPayAlt", "⇧ Enter"), pay, txt("shortcutsPayAltDesc", "Same as F3")},
        {QStringLiteral("F4 / F5"), txt("shortcutsHeldOrders", "Held orders"),
         txt("shortcutsHeldOrdersDesc", "Open parked tickets")},
        {QStringLiteral("F6"), lock, txt("shortcutsLockRegisterDesc", "Requires a POS PIN")},
        {txt("shortcutsLockAlt", "⌘ L / Ctrl L"), lock, txt("shortcutsLockAltDesc", "Same as F6")},
        {txt("shortcutsClearCartKeys", "⇧ Delete / ⇧ ⌫"), txt("shortcutsClearCart", "Clear cart"),
         txt("shortcutsClearCartDesc", "Asks for confirmation")},
        {QStringLiteral("F11"), txt("shellFullscreenShortcut", "Fullscreen"),
         txt("shellFullscreenShortcutDesc", "Toggle immersive / window fullscreen")},
    };
}

QVariantList posShortcutRowsVariant()
{
    QVariantList rows;
    for (const PosShortcutRow &row : posShortcutRows()) {
        // PosShortcutRow is not a Qt meta type with properties, so badges() has to be worked out
        // here; QML could not call it.
        rows << QVariantMap{{QStringLiteral("keyLabel"), row.keyLabel},
                            {QStringLiteral("badges"), row.badges()},
                            {QStringLiteral("title"), row.title},
                            {QStringLiteral("description"), row.description}};
    }
    return rows;
}

QCoro::Task<void> showPosShortcutsDialog()
{
    const QString url = QStringLiteral("qrc:/widgets/PosShortcutsDialog.qml");
    const QVariantMap properties;
    co_await posAwaitOverlay(PosOverlayForm::dialog, url, properties);
}
