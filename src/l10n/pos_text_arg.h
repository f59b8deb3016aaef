#pragma once

#include <QString>

#include <concepts>

// A value for a "{name}" placeholder: texts as they are, whole numbers in
// decimal. Amounts arrive already formatted as money texts.
struct PosTextArg
{
    QString value;

    PosTextArg(const QString &text) : value(text) {}
    PosTextArg(const char *text) : value(QString::fromUtf8(text)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t>
                 && !std::same_as<T, char16_t> && !std::same_as<T, char32_t>
                 && !std::same_as<T, wchar_t>)
    PosTextArg(T number) : value(QString::number(number))
    {
    }
};
