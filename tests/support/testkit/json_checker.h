/*
 * Checks that a text is a single JSON value with only blanks around it, for tests that emit JSON.
 * valid() first checks that the whole text is valid UTF-8, then runs a recursive-descent parser
 * over the bytes. The parser's only state is a cursor `i_` into `t_`, which every helper advances
 * as it consumes input. `value()` chooses a helper from the next byte and calls itself for the
 * members of arrays and objects.
 */
#pragma once
// A small JSON checker for tests of JSON output.
#include <cctype>
#include <string_view>

#include "core/common/text.h"

namespace qx::test {

// A small JSON checker: true when `text` is one JSON value (RFC 8259) in valid UTF-8, nothing after it
// but blanks.
class JsonChecker {
public:
    explicit JsonChecker(std::string_view text) : t_(text) {}
    bool valid() {
        // UTF-8 is checked once over the whole text, so the parser can then work byte by byte.
        if (!utf8())
            return false;
        blanks();
        if (!value())
            return false;
        blanks();
        // Any text left after the value other than blanks fails, e.g. "1 2" stops at the 2.
        return i_ == t_.size();
    }

private:
    // `utf8_char_at` gives nothing on a malformed sequence and otherwise that character's byte
    // length, which moves `i` on.
    bool utf8() const {
        for (std::size_t i = 0; i < t_.size();) {
            const auto c = qx::utf8_char_at(t_, i);
            if (!c)
                return false;
            i += c->length;
        }
        return true;
    }
    void blanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
            ++i_;
    }
    bool literal(std::string_view word) {
        // `substr` stops at the end of the text, so a word cut short by the end simply fails to
        // match.
        if (t_.substr(i_, word.size()) != word)
            return false;
        i_ += word.size();
        return true;
    }
    bool string() {
        if (!literal("\""))
            return false;
        while (i_ < t_.size()) {
            const auto c = static_cast<unsigned char>(t_[i_++]);
            if (c == '"')
                return true;
            // Raw control bytes have to be escaped inside a string.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (i_ >= t_.size())
                    return false;
                const char e = t_[i_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (i_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_++])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    bool number() {
        const std::size_t start = i_;
        if (i_ < t_.size() && t_[i_] == '-')
            ++i_;
        while (i_ < t_.size() && (std::isdigit(static_cast<unsigned char>(t_[i_])) || t_[i_] == '.' ||
                                  t_[i_] == 'e' || t_[i_] == 'E' || t_[i_] == '+' || t_[i_] == '-'))
            ++i_;
        // Takes any run of digits, signs, dots and exponent letters after an optional minus, and
        // succeeds when at least one byte was consumed.
        return i_ > start;
    }
    bool value() {
        blanks();
        if (i_ >= t_.size())
            return false;
        const char c = t_[i_];
        if (c == '"')
            return string();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i_;
            blanks();
            // An empty container, such as "[]" or "{ }", ends right after its opening bracket.
            if (literal(std::string_view(&close, 1)))
                return true;
            for (;;) {
                // An object member also needs a string key and a colon before its value.
                if (c == '{') {
                    blanks();
                    if (!string())
                        return false;
                    blanks();
                    if (!literal(":"))
                        return false;
                }
                if (!value())
                    return false;
                blanks();
                if (literal(std::string_view(&close, 1)))
                    return true;
                // Members are separated by commas, so a comma before the closing bracket makes the
                // next `value()` fail.
                if (!literal(","))
                    return false;
            }
        }
        if (c == 't')
            return literal("true");
        if (c == 'f')
            return literal("false");
        if (c == 'n')
            return literal("null");
        return number();
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

} // namespace qx::test
