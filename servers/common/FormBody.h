#pragma once

#include "platform/system/Errors.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace crivex::servers {

// A request body that is not a well-formed form: the message says what is wrong with it, never
// what a field holds.
class FormError : public Error {
public:
    using Error::Error;
};

// The fields of an "application/x-www-form-urlencoded" body as our clients write it:
// name "=" value, joined by "&" (a trailing "&" is fine), "+" for a space and "%hh" for any
// byte. Field names are taken as written. A field without "=", a bad escape, a name given twice
// or more than 32 fields make the whole body a FormError, so that no two readers can disagree on
// a field and no body costs more memory than its own size.
class FormBody {
public:
    static FormBody parse(const QByteArray &body);
    // The decoded value of the first field of that name, without reading the rest of the body
    // into fields; empty when it is missing or malformed.
    static QByteArray field(const QByteArray &body, const char *name);

    bool has(const char *name) const;
    // The decoded bytes of a field; a FormError naming the field when it is missing.
    QByteArray bytes(const char *name) const;
    // The field as UTF-8 text; a FormError when it is missing or not UTF-8.
    QString text(const char *name) const;
    // The field as text, or the fallback when it is missing.
    QString text(const char *name, const QString &fallback) const;

private:
    std::map<QByteArray, QByteArray> fields_;
};

// The value of a hexadecimal digit of a "%hh" escape, -1 for any other character.
int hexValue(char c);

// Decodes one form-encoded value; false for a bad "%" escape.
bool decodeFormValue(const QByteArray &encoded, QByteArray &decoded);

// The characters that would change the markup around a text in an HTML page (&, <, >) as
// entities; everything else, line breaks and quotes included, stays as it is.
QString escapeHtmlText(const QString &text);

} // namespace crivex::servers
