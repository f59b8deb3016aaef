#pragma once

#include <QString>

// A letter with an accent comes down to its base letter ("é" as "e", "ß" as
// "ss", "ﬁ" as "fi"); anything that does not come down to plain ASCII letters
// stays as it is. Case is kept.
QString foldAccents(const QString &text);

// The form in which menu search compares texts: accents folded, lower case.
QString searchFold(const QString &text);
