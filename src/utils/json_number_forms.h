#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace json {

// Qt's parser hands 12.0 (and 1.2e1) back as the integer 12, so a decoded value
// cannot tell how it was written, yet a whole-number field must refuse 12.0.
// Decoding through here also scans the text and remembers, until the next decode
// through here, which objects and lists held a whole number written with a
// fraction or an exponent. Readers run in the same turn as the decode, so the
// whole-number readers ask right after it. Holders are matched by content: two
// objects alike in all but how a number was written count as one.
QJsonDocument decodeNotingNumberForms(const QByteArray &text, QJsonParseError *error = nullptr);

// True when the last decode saw this holder's number under `key` (at `index`)
// written with a fraction or an exponent.
bool writtenWithFraction(const QJsonObject &holder, const QString &key);
bool writtenWithFraction(const QJsonArray &holder, qsizetype index);

} // namespace json
