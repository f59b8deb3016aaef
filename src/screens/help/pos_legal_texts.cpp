/*
 * Holds the wording of the two legal sheets and turns their sections into maps a view can show.
 * Each sheet is built once, on the first call of its function, and handed out by reference. The
 * sections carry their number and their list marks inside the plain strings; posLegalCards() takes
 * both out again, counting positions itself and using posLegalHeading() for the titles. The
 * wording and the parsing thus depend on each other: a number or bullet typed in another form
 * would reach the screen as ordinary text.
 */
#include "screens/help/pos_legal_texts.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace {

// Builds one section from UTF-8 literals; the decoding matters because the bullet sign is not
// ASCII. Each array element becomes one paragraph, in the order given. Adjacent literals with no
// comma between them join into a single paragraph, which is how long ones are wrapped, so a
// dropped comma would silently merge two paragraphs.
PosLegalSection s(const char *title, std::initializer_list<const char *> paragraphs)
{
    PosLegalSection section;
    section.title = QString::fromUtf8(title);
    for (const char *p : paragraphs)
        section.paragraphs << QString::fromUtf8(p);
    return section;
}

} // namespace

// The numbers in the section titles are typed by hand, while posLegalCards() counts positions from
// the list order. When a section is inserted, moved or removed, renumber the titles after it, or
// the number in a title and the position on its card will disagree.
const PosLegalText &posTermsAndConditions()
{
    // Initialised on the first call and kept until the program ends, so callers may hold the
    // reference. The values are positional: title, icon, introduction, sections, as the struct
    // declares them. The first three are all strings, so swapping two of them would still compile.
    static const PosLegalText text{
        QStringLiteral("Terms & conditions"),
        QStringLiteral("article"),
        QStringLiteral("These terms describe how this register is meant to be used by the restaurant that installed "
                       "it and by the staff who sign in to it. Using the register means accepting them."),
        {
            s("1. Who may use the register",
              {"The register is for the staff of the restaurant whose server it is paired with.",
               "Each person signs in with their own account or POS PIN; accounts are not shared."}),
            s("2. Accounts and PINs",
              {"Keep your password and POS PIN to yourself. Lock the register when you step away.",
               "• A manager can change what each account may do on the restaurant's server.",
               "• Signing out removes your session from this device."}),
            s("3. Orders and payments",
              {"Orders taken here are sent to the restaurant's server, which keeps the record of each sale.",
               "A payment is only complete when the register shows it as paid."}),
            s("4. Offline sales",
              {"When the network is down, cash, card and wallet sales are saved on this device and sent when it "
               "comes back (a card is charged on its own terminal; the register records the payment).",
               "• Do not clear the app's data while sales wait to be sent.",
               "• UPI payments by QR code need the network."}),
            s("5. Prices, taxes and receipts",
              {"Prices, taxes and receipt texts come from the restaurant's menu and settings on the server.",
               "The restaurant is responsible for them being correct and lawful where it trades."}),
            s("6. Printers and displays",
              {"The register talks to the printers and customer displays chosen on this device.",
               "A slip that did not print can be printed again; check that it did not print before."}),
            s("7. The menu",
              {"Menu changes made here are saved on the server and appear on every register of the branch.",
               "Only accounts with menu rights can change it."}),
            s("8. Customer details",
              {"Customer names and phone numbers entered here are saved on the restaurant's server.",
               "Enter them only with the customer's consent and for the order at hand."}),
            s("9. Acceptable use",
              {"Use the register only for the restaurant's sales and orders.",
               "• Do not try to reach parts of the server your account is not allowed to see.",
               "• Do not install changed copies of the app."}),
            s("10. Updates",
              {"The register can look for a newer version and install it when you agree.",
               "An update keeps the menu, the selected printer and the saved settings of this device."}),
            s("11. Availability",
              {"The register depends on the device, the network and the restaurant's server.",
               "Keep a way to take orders by hand for times when none of them answers."}),
            s("12. Data on this device",
              {"Settings, saved offline sales and the last loaded menu are kept on this device.",
               "Clearing the device pairing or the app's data removes them."}),
            s("13. Third-party services",
              {"Payment providers and delivery platforms linked by the restaurant have their own terms.",
               "The register only passes on what those services need for an order."}),
            s("14. Changes to these terms",
              {"These terms may change with a new version of the register; the date above shows the current one."}),
            s("15. Responsibility",
              {"The restaurant decides how the register is set up and who may use it.",
               "Report faults to the restaurant's manager, who can contact support."}),
            s("16. Contact",
              {"Questions about these terms go to the restaurant's manager or the support contact the restaurant "
               "was given."}),
        },
    };
    return text;
}

// Plain and listed paragraphs may be mixed, since the mark is read per paragraph and not per
// section. Section 1 is one plain paragraph, section 2 is five list items, and section 14 is two.
const PosLegalText &posPrivacyPolicy()
{
    // Built once on the first call; C++ makes this initialisation safe when threads race for it.
    // Later calls return the same object, so a change of wording needs a rebuilt program.
    static const PosLegalText text{
        QStringLiteral("Privacy policy"),
        QStringLiteral("privacy_tip"),
        QStringLiteral("This policy says plainly what this register stores on the device and what it sends, and to "
                       "whom. It covers the register app only."),
        {
            s("1. What the register is",
              {"A point-of-sale app that talks to one restaurant's server over an encrypted connection."}),
            s("2. What is stored on this device",
              {"• The server address and this device's pairing.",
               "• Your session, kept in the system's secret store where one is available.",
               "• The POS PIN check of the accounts that set one here, never the PIN itself.",
               "• Settings such as theme, language, sounds, printer and hidden settings entries.",
               "• Sales taken while offline, until they have been sent."}),
            s("3. What is sent to the restaurant's server",
              {"Sign-in details, orders, payments, shifts, menu changes and the printer and display status the "
               "server asks for."}),
            s("4. Customer details",
              {"Names and phone numbers entered for an order are sent to the restaurant's server with that order.",
               "The register does not keep its own list of customers."}),
            s("5. Payments",
              {"Card and UPI payments are started through the restaurant's payment provider.",
               "The register never stores card numbers."}),
            s("6. Printers, scanners and displays",
              {"Receipts and kitchen tickets are sent to the printers chosen on this device.",
               "Customer displays receive the cart and the payment QR while they are shown."}),
            s("7. Images",
              {"Menu photos and logos are downloaded from the addresses the server gives and kept in a cache on "
               "this device."}),
            s("8. Sounds and voice",
              {"Voice search listens only while the microphone button is held or shown as listening.",
               "Spoken announcements are played on this device and are not recorded."}),
            s("9. Diagnostics",
              {"The register writes a local log of errors on this device. It is not sent anywhere by itself."}),
            s("10. Updates",
              {"To look for updates the register reads the notice in the server's replies; packages are "
               "downloaded only from the trusted host and checked before they run."}),
            s("11. Who can see the data",
              {"The restaurant's staff with the right permissions, through the server.",
               "The register does not share data with advertisers."}),
            s("12. How long it is kept",
              {"Data on this device stays until it is replaced, sent, or removed by signing out, clearing the "
               "pairing or clearing the app's data.",
               "The restaurant decides how long its server keeps its records."}),
            s("13. Security",
              {"Connections to the server are encrypted; the session is kept in a protected store; "
               "the register can lock itself after a time without use."}),
            s("14. Your choices",
              {"• Ask the restaurant for a copy or the removal of your details.",
               "• Turn off sounds, voice and item images in Settings on this device."}),
            s("15. Changes and contact",
              {"This policy may change with a new version of the register; the date above shows the current one.",
               "Questions go to the restaurant's manager."}),
        },
    };
    return text;
}

// Turns "12. Data on this device" into "Data on this device". A title with no digits and full stop
// at its start comes back unchanged, so "24 hours" keeps its number.
QString posLegalHeading(const QString &title)
{
    // Static, so the pattern is compiled once and not for each title. The anchor matters because
    // remove() takes out every match: with it, "1. 2. Scope" becomes "2. Scope" and digits further
    // along in a title stay. The blanks after the full stop are optional.
    static const QRegularExpression leadingNumber(QStringLiteral("^[0-9]+\\.\\s*"));
    // remove() edits the string in place, so it works on a copy and the caller's title stays
    // whole.
    QString heading = title;
    return heading.remove(leadingNumber);
}

// Yields one card per section in the order given, even for a section without paragraphs, whose
// card then has an empty list. An empty input gives an empty result. The map keys are the names
// the reader of the cards looks up, so renaming one means changing that reader too.
QVariantList posLegalCards(const QList<PosLegalSection> &sections)
{
    QVariantList cards;
    int position = 0;
    for (const PosLegalSection &section : sections) {
        // Raised before use, so the first card has position 1. The value comes from the place in
        // the list and not from the number in the title.
        ++position;
        QVariantList paragraphs;
        for (const QString &paragraph : section.paragraphs) {
            // Both the sign and the blank after it are needed: "•Lock" without the blank stays a
            // plain paragraph and keeps its sign. The mark is two UTF-16 units long, which is why
            // mid(2) drops exactly that, turning "• Lock" into "Lock".
            const bool bullet = paragraph.startsWith(QStringLiteral("• "));
            paragraphs << QVariantMap{{QStringLiteral("bullet"), bullet},
                                      {QStringLiteral("text"), bullet ? paragraph.mid(2) : paragraph}};
        }
        cards << QVariantMap{{QStringLiteral("position"), position},
                             {QStringLiteral("heading"), posLegalHeading(section.title)},
                             {QStringLiteral("paragraphs"), paragraphs}};
    }
    return cards;
}
