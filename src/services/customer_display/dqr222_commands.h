#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The DQR-222's one-line text commands; fields are separated by "**".
namespace dqr222_commands {

inline const QString stopRotation = QStringLiteral("stoprotation");
inline const QString audioOn = QStringLiteral("audioon");
inline const QString volume18 = QStringLiteral("setvolume**18");
inline const QString welcomeSound = QStringLiteral("play**welcome.mp3");
inline const QString slideTimer = QStringLiteral("settimer**5");
inline const QString startRotation = QStringLiteral("startrotation");
inline const QString billPrefix = QStringLiteral("billjson**");
inline const QString cartImagePrefix = QStringLiteral("__cartjpeg**");
inline const QString paymentPrefix = QStringLiteral("DisplayQRCodeScreen**");
inline const QString successScreen = QStringLiteral("DisplaySuccessQRCodeScreen");
inline const QString failScreen = QStringLiteral("DisplayFailQRCodeScreen");
inline const QString cancelScreen = QStringLiteral("DisplayCancelQRCodeScreen");

// CR/LF runs and "**" become one blank each; trimmed.
QString commandField(const QString &text);
// "0" for a negative or non-finite amount; two decimals, a trailing ".00" dropped.
QString amountField(double amount);

// "billjson**" and the bill JSON of the cart map; throws PosArgumentError for a
// line whose "quantity" or "price" is not a number.
QString buildBillCommand(const QJsonObject &cart);
// The bill JSON alone (keys in the display's order, numbers keeping their kind).
QByteArray billJson(const QJsonObject &cart);
// Throws PosArgumentError when neither the display UPI id nor the URL's "pa"
// gives a UPI id.
QString buildPaymentCommand(const QString &upiUrl, const std::optional<QString> &displayUpiId, double amount);
// Screen, "KOVRA", the order (or "-") and the local date dd-MM-yyyy.
QString resultCommand(const QString &screen, const std::optional<QString> &orderNumber,
                      const QDateTime &date = QDateTime::currentDateTime());

// The cart as a 320 x 480 picture for displays that ignore bill commands:
// the JPEG (quality 85) of the decoded bill JSON. Throws when it cannot be encoded.
QByteArray renderCartJpeg(const QJsonObject &bill);
// The same picture before encoding (tests probe its pixels).
QImage renderCartImage(const QJsonObject &bill);

} // namespace dqr222_commands
