#pragma once

#include <QtGlobal>

namespace crivex::rtf {

struct Token {
    enum class Kind : quint8 { End, GroupOpen, GroupClose, Text, HexByte, Word, Symbol, Binary };
    Kind kind = Kind::End;
    const char *begin = nullptr; // Text: the bytes; Word: the name
    const char *end = nullptr;
    int param = 0; // saturated at the limits of int
    bool hasParam = false;
    char symbol = 0; // Symbol: the character after the backslash (0 for a bad \'); HexByte: the byte
};

// Splits RTF into tokens, one pass, no recursion. Line ends are not text in RTF and never
// reach the caller; \binN skips its data here.
class Tokenizer {
public:
    Tokenizer(const char *begin, const char *end) : p_(begin), end_(end) {}
    Token next();

private:
    Token control();
    Token hexByte();

    const char *p_;
    const char *end_;
};

} // namespace crivex::rtf
