#pragma once

#include <QString>
#include <stdexcept>

// Failure kinds that callers classify by type, never by message wording.

class PosError : public std::runtime_error
{
public:
    explicit PosError(const QString &message)
        : std::runtime_error(message.toStdString()), text(message) {}
    const QString &message() const noexcept { return text; }

private:
    QString text;
};

// A strict JSON field held a value of the wrong kind; no partial record is built.
class JsonFormatError : public PosError
{
public:
    using PosError::PosError;
};

// A broken precondition ("Not signed in.").
class PosStateError : public PosError
{
public:
    using PosError::PosError;
};

class PosArgumentError : public PosError
{
public:
    using PosError::PosError;
};

class PosTimeoutError : public PosError
{
public:
    using PosError::PosError;
};
