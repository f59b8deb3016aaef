/*
 * Holds the whole text of the in-app help as one fixed list, in this order: selling, payments,
 * printing, customer screens, the kitchen, and care of the register itself. Nothing is loaded or
 * computed: a caller of posHelpArticles gets the same list each time, and changing the help means
 * editing the literals here. The texts describe screens and limits that are set elsewhere in the
 * app, so they have to be kept in step by hand.
 */
#include "screens/help/pos_help_articles.h"

// Menu paths such as "Settings → Device → Printer setup" are plain words inside the paragraphs,
// not links, so renaming or moving a settings entry leaves the old path here until it is edited.
// The same goes for figures quoted in the text, such as the 320 × 480 pixels and 100 KB for a DQR
// slide or the 5 seconds between slides. Button names such as Test print and Hold and new order
// are repeated in several paragraphs; search the whole list when one changes.
const QList<PosHelpArticle> &posHelpArticles()
{
    // Built on the first call and kept until the program ends; C++ makes that first build happen
    // once even if two threads call together. Values are given by position: a key, a title, a
    // one-line summary, an icon-style name, the sections, and a line of lower-case words on the
    // topic. A section is a heading followed by its list of paragraphs. The number of sections
    // varies: "kitchen" and "register-care" have two, the others three, so "How to use it" cannot
    // be counted on, while "If something is wrong" comes last in each.
    static const QList<PosHelpArticle> articles = {
        {QStringLiteral("register"),
         QStringLiteral("Register and orders"),
         QStringLiteral("Sell, hold a ticket, and find an order again."),
         QStringLiteral("point_of_sale"),
         {
             {QStringLiteral("What it is for"),
              {QStringLiteral("The register is the selling screen. Tap an item to add it to the cart; an item with "
                              "variants or modifiers opens a choice sheet first."),
               QStringLiteral("Dine in and takeaway sit at the top of the cart. Add customer searches your existing "
                              "customers as you type, and can create a new one from that search."),
               QStringLiteral("Discount is the small control on the left, just above Subtotal.")}},
             {QStringLiteral("How to use it"),
              {QStringLiteral("Settings → Display → Item images shows an item's photo on its card when it has one, and a colour "
                              "tile when it does not. This choice holds for this register only."),
               QStringLiteral("Settings → Register → Refresh menu loads the categories and items from the server again."),
               QStringLiteral("Settings → Register → Menu edits categories, items and availability. Settings → Register → Administration opens "
                              "the rest of the back office that you are allowed to see.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("An item without a photo can still be sold: it shows a colour tile with its initials."),
               QStringLiteral("A variant is missing: open the item. Variants and modifiers are different things, and "
                              "a modifier group that is not ticked for the item is not offered."),
               QStringLiteral("The menu looks old: use Refresh menu. While the network is down, the last loaded menu "
                              "stays on screen.")}},
         },
         QStringLiteral("cart dine in takeaway customer discount table park hold")},
        {QStringLiteral("payments"),
         QStringLiteral("Payments and UPI QR"),
         QStringLiteral("Cash, card, UPI, and a held QR for the next order."),
         QStringLiteral("qr_code"),
         {
             {QStringLiteral("What it is for"),
              {QStringLiteral("Quick pay takes cash, UPI, card or more tenders. Settings → Device → Arrange quick pay changes the "
                              "order of those buttons on this register."),
               QStringLiteral("UPI shows a QR for the customer. Hold and new order saves that QR, clears it from the "
                              "customer screen and lets you start a new ticket.")}},
             {QStringLiteral("How to use it"),
              {QStringLiteral("The saved QR shows beside Scan as Pending UPI QR. Tapping it opens the same QR again "
                              "without creating a new payment."),
               QStringLiteral("The chip's text is only a label: the saved payment, its amount and its QR stay as "
                              "they were.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("No Pending UPI QR: the hold was not saved, the QR expired, or the payment has already "
                              "completed."),
               QStringLiteral("The QR is still on the customer screen after Hold: wait a moment, and check that the "
                              "display is the one paired to this register."),
               QStringLiteral("A refused or expired UPI payment does not mark the order paid. Take another tender or "
                              "open the held QR again.")}},
         },
         QStringLiteral("upi hold pending qr cash card pay later scan")},
        {QStringLiteral("printing"),
         QStringLiteral("Printing"),
         QStringLiteral("USB, Bluetooth, LAN, and the TVS built-in printer."),
         QStringLiteral("print_outline"),
         {
             {QStringLiteral("What it is for"),
              {QStringLiteral("Settings → Device → Printer setup chooses this register's printer. There are four connections: "
                              "USB, Bluetooth, Network / LAN and Built-in."),
               QStringLiteral("Built-in is the printer inside a TVS or SmartPOS terminal. It is not a USB cable, and "
                              "it is not used on Windows."),
               QStringLiteral("A paid order can print a kitchen ticket, a customer bill and a counter token. They are "
                              "separate slips and follow the branch's receipt settings.")}},
             {QStringLiteral("How to use it"),
              {QStringLiteral("Pick the connection that matches your hardware, select the printer, then press Test "
                              "print. The printer icon in the header follows the last check of the saved printer."),
               QStringLiteral("When you select a printer, the app asks once whether it can sense the paper roll. With "
                              "a sensor, an empty roll is reported as finished; without one you are told the printer "
                              "lacks that function. A missing sensor never blocks printing."),
               QStringLiteral("USB: keep the cable in the selected port. LAN: the printer's IP address and port, on "
                              "the same network. Bluetooth: scan and select it once; after that it is used as saved."),
               QStringLiteral("Built-in on the Android terminal: choose it and press Test print. After a power-off, a "
                              "removed roll or a dropped inner printer the app starts it again, waiting a little "
                              "longer between tries.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("Nothing prints: open Printer setup, confirm the saved connection and press Test print. "
                              "Settings → Register → Status shows the last printer check; it does not replace a test page."),
               QStringLiteral("USB works on another PC but not here: this register is saved to a different printer. "
                              "Select it again."),
               QStringLiteral("Bluetooth drops: scan and select the printer again. A second scan while connected can "
                              "take the radio away."),
               QStringLiteral("Built-in stays offline: load paper, close the cover, wait for the next reconnect and "
                              "press Test print; then restart the POS on that terminal. Do not switch to USB unless a "
                              "USB printer is plugged in."),
               QStringLiteral("Two slips for one order: the kitchen ticket and the customer bill are both turned on, "
                              "and they are two separate jobs. A built-in slip that may already have started is not "
                              "sent again automatically."),
               QStringLiteral("Out of paper on a printer with a sensor: load the roll, and the failed job can print "
                              "once the printer is ready. A printer without a sensor does not report the roll.")}},
         },
         QStringLiteral("printer usb bluetooth lan network built-in tvs smartpos paper kot receipt token test print")},
        {QStringLiteral("displays"),
         QStringLiteral("Customer screens"),
         QStringLiteral("Second screen, DQR slides, cart display, and token display."),
         QStringLiteral("tv"),
         {
             {QStringLiteral("What each one is"),
              {QStringLiteral("Settings → Device → Customer display is the status of a second screen on this terminal."),
               QStringLiteral("Settings → Device → QR display pairing links a phone or tablet on the same network, so the guest "
                              "sees the cart and the QR."),
               QStringLiteral("Settings → Device → Cart display and Token display open those boards on this device, or on a screen "
                              "they are sent to."),
               QStringLiteral("Settings → Device → DQR images changes the idle slides stored on a DQR-222. They are neither the "
                              "cart nor the payment QR.")}},
             {QStringLiteral("How the DQR behaves"),
              {QStringLiteral("When idle, the DQR plays every JPEG stored on it in turn, about every 5 seconds, as "
                              "many as are stored. Each one can be replaced or removed."),
               QStringLiteral("Replace is a button in the POS beside each file name, not on the customer display."),
               QStringLiteral("A replacement must be a portrait JPEG of exactly 320 × 480 pixels and under 100 KB. "
                              "Saving over a file name changes only that slide."),
               QStringLiteral("Adding an item still sends the cart, and starting UPI still sends the payment QR. The "
                              "slides play again only after the cart is cleared or the QR closes.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("DQR images do not load while the display is unplugged or a payment QR is on it. Finish "
                              "the payment and keep the cable connected until the success message."),
               QStringLiteral("The cart or the QR does not show: confirm this register is the one paired to that "
                              "screen, and check the connection in Settings → Device → Customer display or QR display pairing."),
               QStringLiteral("Changing a slide never replaces the payment QR. A missing QR means the payment was not "
                              "started, was held, or expired.")}},
         },
         QStringLiteral("dqr customer display secondary screen token cart pairing qr slideshow images")},
        {QStringLiteral("kitchen"),
         QStringLiteral("Kitchen and online orders"),
         QStringLiteral("Tickets on this device, and orders that arrive from outside the register."),
         QStringLiteral("kitchen_outline"),
         {
             {QStringLiteral("What it is for"),
              {QStringLiteral("The kitchen board shows this branch's tickets. Accept, start and mark them ready from "
                              "the ticket."),
               QStringLiteral("Guest, kiosk, online and partner orders can print a kitchen ticket on this register "
                              "when auto-print is on in Printer setup.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("A new online order printed no ticket: confirm auto-print is on, a printer is selected, "
                              "and this device may print kitchen tickets."),
               QStringLiteral("The same order should not print twice from the queue. A second slip is usually the "
                              "bill or the token, which is a different print.")}},
         },
         QStringLiteral("kitchen kot online swiggy zomato accept ready")},
        {QStringLiteral("register-care"),
         QStringLiteral("This register"),
         QStringLiteral("Lock, staff, sync, updates, and where to look first."),
         QStringLiteral("admin_settings"),
         {
             {QStringLiteral("What Settings is for"),
              {QStringLiteral("Settings is the gear in the header; each entry sits in a category (Register, Device, "
                              "Account, …) that opens with a tap. F1 lists the register's keyboard shortcuts."),
               QStringLiteral("Store opens or pauses online ordering, when you are allowed to."),
               QStringLiteral("Status is the last check of the internet, the printer, the scanner and the customer "
                              "display."),
               QStringLiteral("Lock, auto-lock and the PIN protect this register; Sign out signs you out."),
               QStringLiteral("Sync orders sends the tickets saved on this device while the network was down."),
               QStringLiteral("Check for updates looks for a newer POS build. Installing it replaces the app without "
                              "changing the menu or the selected printer.")}},
             {QStringLiteral("If something is wrong"),
              {QStringLiteral("Start with Settings → Register → Status, then the setup screen of the device that failed: Printer "
                              "setup, Customer display or DQR images."),
               QStringLiteral("Only this register is wrong and another terminal is fine: the setting is saved on this "
                              "device. Select the printer or display again here."),
               QStringLiteral("After an update, open the register once and confirm the printer with Test print before "
                              "service.")}},
         },
         QStringLiteral("pin lock sync offline update status sign out pairing language fullscreen")},
    };
    // Returned by const reference, so callers share this one list and cannot alter it. The
    // reference stays valid after the call because the list is static. Long paragraphs above are
    // adjacent string pieces that the compiler joins with nothing between them, so each piece but
    // the last ends in a space; a comma starts a new paragraph only between two QStringLiteral
    // calls. Arrows and the × sign are typed directly, so the source must stay in UTF-8.
    return articles;
}
