/*
 * Cuts a byte range into RTF tokens, one for each call of next(), until an End token says the
 * range is used up. The methods share one cursor that moves only forward: next() handles braces
 * and text and passes a backslash on to control(), which hands \' on to hexByte(). Text and Word
 * tokens point into the caller's bytes, so that buffer must outlive them.
 */
#include "platform/rtf/RtfTokenizer.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace crivex::rtf {

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Token Tokenizer::next()
{
    while (p_ < end_ && (*p_ == '\r' || *p_ == '\n'))
        ++p_;
    Token t;
    if (p_ == end_)
        return t;
    switch (*p_) {
    case '{': ++p_; t.kind = Token::Kind::GroupOpen; return t;
    case '}': ++p_; t.kind = Token::Kind::GroupClose; return t;
    case '\\': ++p_; return control();
    default: break;
    }
    t.kind = Token::Kind::Text;
    t.begin = p_;
    // A line end stops the run too, so "ab", a line feed and "cd" come out as two Text tokens.
    while (p_ < end_ && *p_ != '\\' && *p_ != '{' && *p_ != '}' && *p_ != '\r' && *p_ != '\n')
        ++p_;
    t.end = p_;
    return t;
}

Token Tokenizer::control()
{
    Token t;
    if (p_ == end_)
        return t;
    if (!isLetter(*p_)) {
        t.kind = Token::Kind::Symbol;
        t.symbol = *p_++;
        if (t.symbol == '\'')
            return hexByte();
        return t;
    }
    t.kind = Token::Kind::Word;
    t.begin = p_;
    while (p_ < end_ && isLetter(*p_))
        ++p_;
    t.end = p_;
    // A minus counts only before a digit: \li-360 gives -360, while in \b-x the minus is left
    // behind as text.
    const bool negative = p_ + 1 < end_ && *p_ == '-' && isDigit(p_[1]);
    if (negative)
        ++p_;
    if (p_ < end_ && isDigit(*p_)) {
        t.hasParam = true;
        long long value = 0;
        // Clamping at every step keeps the product inside long long however many digits follow;
        // 99999999999 ends as 2147483647.
        for (; p_ < end_ && isDigit(*p_); ++p_)
            value = std::min<long long>(value * 10 + (*p_ - '0'), INT_MAX);
        t.param = int(negative ? -value : value);
    }
    // One blank belongs to the control word and is dropped; a second one is text.
    if (p_ < end_ && *p_ == ' ')
        ++p_;
    if (std::string_view(t.begin, t.end - t.begin) == "bin") {
        const qsizetype length = t.hasParam ? std::max(0, t.param) : 0;
        // A length past the end stops at end_, and a negative or missing one skips nothing.
        p_ += std::min<qsizetype>(length, end_ - p_);
        t.kind = Token::Kind::Binary;
    }
    return t;
}

// A truncated \'h (one digit or none) is dropped with the digit it has.
Token Tokenizer::hexByte()
{
    Token t;
    t.kind = Token::Kind::Symbol;
    int value = 0;
    int digits = 0;
    while (digits < 2 && p_ < end_ && hexValue(*p_) >= 0) {
        value = value * 16 + hexValue(*p_++);
        ++digits;
    }
    if (digits == 2) {
        t.kind = Token::Kind::HexByte;
        t.symbol = char(value);
    }
    return t;
}

} // namespace crivex::rtf
