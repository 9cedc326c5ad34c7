// Exceptions of the program: every failure carries the German message shown to the user.
#pragma once

#include <QString>
#include <exception>

namespace Kelmar {

class EKelmarError : public std::exception {
public:
    explicit EKelmarError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Notation, parsing and refused commands.
class EConfigError : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

// Bytes that cannot become text, or a number that does not fit (the "conversion error").
class EConvertError : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

// A file that cannot be read or written.
class EFileError : public EKelmarError {
public:
    using EKelmarError::EKelmarError;
};

} // namespace Kelmar
