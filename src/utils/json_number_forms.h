#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace json {

// Qt's parser hands 12.0 (and 1.2e1) back as the integer 12, so a decoded value
// cannot tell how it was written, yet a whole-number field must refuse 12.0.
// Decoding through here also scans the text and remembers which objects and
// lists held a whole number written with a fraction or an exponent, so a copy
// of such an object read at any later time (a kept order opened again) still
// refuses it. Holders are matched by content: two objects alike in all but how
// a number was written count as one.
QJsonDocument decodeNotingNumberForms(const QByteArray &text, QJsonParseError *error = nullptr);

// True when a decode saw this holder's number under `key` (at `index`)
// written with a fraction or an exponent.
bool writtenWithFraction(const QJsonObject &holder, const QString &key);
bool writtenWithFraction(const QJsonArray &holder, qsizetype index);

} // namespace json
