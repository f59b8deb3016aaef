/*
 * Customer display pictures are rendered with the app's own frame and bill code and handed to QML
 * through an image provider, next to ready-made dialog properties for three connection cases. The
 * provider renders its whole set in its constructor, and later requests are plain lookups by id.
 * It is created at the first matching scene and then stays with the engine, while the dialog
 * properties are built anew for each matching scene.
 */
#include "usb_display_gallery.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>

#include "screens/register/more/pos_register_actions.h"
#include "services/customer_display/dq11_frames.h"
#include "services/customer_display/dqr222_commands.h"
#include "services/customer_display/usb_display_dispatcher.h"

namespace {

// The picture as the display shows it: through its 16-bit pixels and back.
QImage asShown(const QImage &image)
{
    // The loop below reads 320 × 480 × 2 = 307200 bytes, so the frame must hold at least that
    // many.
    const QByteArray frame = Dq11Frames::toRgb565(image);
    QImage shown(320, 480, QImage::Format_RGB888);
    const auto *in = reinterpret_cast<const unsigned char *>(frame.constData());
    // The frame starts with the bottom row, so rows are filled from 479 up to 0 while the input
    // pointer moves forward.
    for (int y = 479; y >= 0; --y) {
        for (int x = 0; x < 320; ++x, in += 2) {
            // Each pixel is two bytes, high byte first, with 5 bits of red, 6 of green and 5 of
            // blue. Shifting back leaves the low bits zero, so white, 0xFFFF, becomes (248, 252,
            // 248).
            const quint16 v = quint16((in[0] << 8) | in[1]);
            shown.setPixel(x, y, qRgb((v >> 11) << 3, ((v >> 5) & 0x3F) << 2, (v & 0x1F) << 3));
        }
    }
    return shown;
}

// Waits for an asynchronous picture from synchronous code by running the event loop until the task
// has delivered it.
QImage finished(QCoro::Task<QImage> task)
{
    QImage result;
    bool done = false;
    // The lambda needs a name that lives as long as the loop, because the coroutine reaches
    // result, task and done through the lambda's captures.
    auto run = [&]() -> QCoro::Task<void> {
        result = co_await std::move(task);
        done = true;
    };
    QCoro::Task<void> running = run();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

// The map is filled in the constructor and just read afterwards, which matters because Qt may call
// requestImage from other threads.
class CustomerDisplayPictures : public QQuickImageProvider
{
public:
    CustomerDisplayPictures() : QQuickImageProvider(QQuickImageProvider::Image)
    {
        Dq11Frames &frames = Dq11Frames::instance();
        const QString name = QStringLiteral("Spice Route Kitchen");
        const QDateTime now = QDateTime::currentDateTime();
        const QString upi = QStringLiteral("upi://pay?pa=spiceroute@okbank&pn=Spice%20Route&am=482.50&cu=INR");
        pictures.insert(QStringLiteral("ready"), asShown(finished(frames.readyImage(std::nullopt, name))));
        // The payment expires 272 seconds after now, which is 4:32 left, and the amount 482.5
        // matches the am value in the UPI text.
        pictures.insert(QStringLiteral("payment"),
                        asShown(frames.paymentImage(now.addSecs(272), now, QStringLiteral("A-1042"), upi, name, 482.5)));
        pictures.insert(QStringLiteral("expired"), asShown(finished(frames.expiredImage(24, std::nullopt, name))));
        pictures.insert(QStringLiteral("success"),
                        asShown(frames.successImage(QStringLiteral("A-1042"), now, name, 482.5)));
        pictures.insert(QStringLiteral("cancelled"), asShown(frames.cancelledImage(QStringLiteral("A-1042"), name)));
        QJsonArray items;
        // The seven prices add up to 1095, the subtotal below, since each quantity is 1. The total
        // of 1149.75 is 5% more.
        const QList<QPair<QString, double>> lines = {{"Paneer Tikka", 240}, {"Garlic Naan", 60}, {"Masala Chai", 35},
                                                     {"Veg Biryani (Large)", 280}, {"Gulab Jamun", 90},
                                                     {"Fresh Lime Soda", 70}, {"Butter Chicken with Extra Gravy", 320}};
        for (const auto &line : lines)
            items.append(QJsonObject{{"name", line.first}, {"quantity", 1}, {"price", line.second}});
        const QJsonObject cart{{"items", items}, {"restaurant_name", name}, {"subtotal", 1095.0}, {"total", 1149.75}};
        const QJsonObject bill = QJsonDocument::fromJson(dqr222_commands::billJson(cart)).object();
        // This picture is decoded from a JPEG and does not pass through asShown, unlike the other
        // five.
        pictures.insert(QStringLiteral("cart"), QImage::fromData(dqr222_commands::renderCartJpeg(bill)));
    }

    QImage requestImage(const QString &id, QSize *size, const QSize &) override
    {
        // An unknown id gives a null image with an empty size. The size asked for is ignored, and
        // the picture's own size is reported.
        const QImage image = pictures.value(id);
        if (size)
            *size = image.size();
        return image;
    }

private:
    QHash<QString, QImage> pictures;
};

QVariantMap dialogOf(const UsbDisplayStatus &dq11, const UsbDisplayStatus &dqr222)
{
    return PosRegisterActions::customerDisplayDialogProperties(UsbDisplayDispatcher::combinedStatus(dq11, dqr222),
                                                               std::nullopt);
}

} // namespace

void prepareGalleryUsbDisplay(QQmlEngine &engine, const QString &scene)
{
    // Other scenes leave the provider and the last statuses as they are.
    if (!scene.startsWith(QLatin1String("CustomerDisplay")) && !scene.startsWith(QLatin1String("HeaderDisplayStatus")))
        return;
    // The engine takes ownership of the provider. The check keeps the costly rendering to one run
    // per engine.
    if (!engine.imageProvider(QStringLiteral("customer-display")))
        engine.addImageProvider(QStringLiteral("customer-display"), new CustomerDisplayPictures());
    const UsbDisplayStatus dq11{true, QStringLiteral("DQ11 QR display connected on COM3."), QStringLiteral("COM3")};
    const UsbDisplayStatus dqr222{true, QStringLiteral("DQR-222 customer display connected on COM5."), QStringLiteral("COM5")};
    const UsbDisplayStatus off{false, QStringLiteral("disconnected"), std::nullopt};
    engine.rootContext()->setContextProperty(QStringLiteral("customerDisplayStatuses"),
                                             QVariantMap{{QStringLiteral("both"), dialogOf(dq11, dqr222)},
                                                         {QStringLiteral("one"), dialogOf(off, dqr222)},
                                                         {QStringLiteral("none"), dialogOf(off, off)}});
}
