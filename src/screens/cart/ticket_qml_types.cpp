/*
 * Makes the ticket's C++ types known to QML under one import. It has to run before any QML that
 * imports this module is loaded. Types that QML creates itself are registered as creatable, while
 * states built in C++ are registered by name only and reach their views as ready objects.
 */
#include "screens/cart/ticket_qml_types.h"

#include <QQmlEngine>

#include "screens/cart/cart_footer_pane_state.h"
#include "screens/cart/cart_lines_pane_state.h"
#include "screens/cart/cart_quick_pay_layout_dialog_state.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/modifier_sheet_state.h"
#include "screens/cart/pos_cart_panel_state.h"
#include "screens/cart/pos_cart_summary_bar_state.h"
#include "screens/cart/pos_row_model.h"
#include "screens/cart/pos_table_grid_rules.h"
#include "screens/cart/table_picker_sheet_state.h"
#include "screens/payment/cash_register_sheet_state.h"
#include "screens/payment/collect_payment_sheet_state.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/payment/pos_qr_code_item.h"
#include "screens/payment/split_bill_sheet_state.h"
#include "screens/register/catalog/catalog_qml_types.h"

void registerTicketQmlTypes()
{
    // The flag lasts for the whole process, so later calls return before registering anything a
    // second time.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerCatalogQmlTypes(); // figures of one width in the discount preview and the QR sheet
    const char *uri = "Kovra.Ticket";
    // A creatable type needs a constructor that works without arguments, because the QML engine
    // makes the object itself.
    qmlRegisterType<PosCartPanelState>(uri, 1, 0, "PosCartPanelState");
    qmlRegisterType<CartLinesPaneState>(uri, 1, 0, "CartLinesPaneState");
    qmlRegisterType<CartFooterPaneState>(uri, 1, 0, "CartFooterPaneState");
    qmlRegisterType<PosCartSummaryBarState>(uri, 1, 0, "PosCartSummaryBarState");
    // Uncreatable types can still be named in QML, for instance as the type of a property. The
    // last argument is the error text QML reports when something tries to create one.
    qmlRegisterUncreatableType<DiscountDialogState>(uri, 1, 0, "DiscountDialogState", QStringLiteral("Made by DiscountDialog::show"));
    qmlRegisterUncreatableType<ModifierSheetState>(uri, 1, 0, "ModifierSheetState", QStringLiteral("Made by ModifierSheet::show"));
    qmlRegisterUncreatableType<CartQuickPayLayoutDialogState>(uri, 1, 0, "CartQuickPayLayoutDialogState", QStringLiteral("Made by its dialog"));
    qmlRegisterType<PosTableGridRules>(uri, 1, 0, "PosTableGridRules");
    // Its constructor requires a controller, which QML could not supply when creating the object.
    qmlRegisterUncreatableType<TablePickerSheetState>(uri, 1, 0, "TablePickerSheetState", QStringLiteral("Made by its sheet"));
    qmlRegisterUncreatableType<CashRegisterSheetState>(uri, 1, 0, "CashRegisterSheetState", QStringLiteral("Made by its sheet"));
    qmlRegisterUncreatableType<CollectPaymentSheetState>(uri, 1, 0, "CollectPaymentSheetState", QStringLiteral("Made by its sheet"));
    qmlRegisterUncreatableType<SplitBillSheetState>(uri, 1, 0, "SplitBillSheetState", QStringLiteral("Made by its sheet"));
    qmlRegisterUncreatableType<PosPaymentQrSheetState>(uri, 1, 0, "PosPaymentQrSheetState", QStringLiteral("Made by its sheet"));
    // The QML name differs from the class name here: views write PosQrCode.
    qmlRegisterType<PosQrCodeItem>(uri, 1, 0, "PosQrCode");
    // The constructors need the list of roles, so a model is made in C++ and handed to the view.
    qmlRegisterUncreatableType<PosRowModel>(uri, 1, 0, "PosRowModel", QStringLiteral("Owned by a view state"));
}
