#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace crivex {

// The one small error hierarchy of the system. Every error carries the text a user should read.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// A Firebird failure: Firebird's own message and code, the statement (never a password) and
// whether the connection is gone.
class DatabaseError : public Error {
public:
    DatabaseError(const QString &message, long code = 0, const QString &sqlState = {},
                  const QString &statement = {}, bool connectionLost = false)
        : Error(message), code_(code), sqlState_(sqlState), statement_(statement),
          connectionLost_(connectionLost) {}
    long code() const noexcept { return code_; }
    const QString &sqlState() const noexcept { return sqlState_; }
    const QString &statement() const noexcept { return statement_; }
    bool connectionLost() const noexcept { return connectionLost_; }

private:
    long code_;
    QString sqlState_;
    QString statement_;
    bool connectionLost_;
};

class HttpError : public Error {
public:
    explicit HttpError(const QString &message, int status = 0, bool requestSent = false)
        : Error(message), status_(status), requestSent_(requestSent) {}
    int status() const noexcept { return status_; }
    // The exchange failed after the request had gone out (the server may have acted on it) and
    // before a whole answer came back.
    bool requestSent() const noexcept { return requestSent_; }

private:
    int status_;
    bool requestSent_;
};

class DataSetError : public Error {
public:
    using Error::Error;
};

class ConversionError : public Error {
public:
    using Error::Error;
};

// The text a user reads for a caught error: an Error's own message, else what() of any other.
inline QString ErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

} // namespace crivex
