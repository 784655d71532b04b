/*
 * Converts text between UTF-8, UTF-16, UTF-32 and CP932. UTF-8 and UTF-16 go through the
 * hand-written decoder and encoder here. UTF-32 is reached through UTF-16, so both directions
 * share the same replacement rules. CP932 goes through iconv in Convert, with UTF-16LE as the byte
 * form on the other side. Malformed or unconvertible input is replaced and skipped instead of
 * ending the conversion.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace plat {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// A code point at or above 0x10000 becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
// giving 0xD800+0x3D = 0xD83D and then 0xDC00+0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, uint32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Picks one to four bytes by range; callers pass at most 0x10FFFF. For example, U+00E9 gives
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Runs iconv over the whole input; bytes it cannot take are replaced by
// `replacement` (already in the target encoding) and skipped `skip` bytes.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, size_t skip) {
    // When iconv cannot open the pair of encodings, the result is an empty string.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string out;
    // This is a first guess of the output size; E2BIG below doubles it as often as needed.
    out.resize(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // A result other than -1 means all the input was converted.
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            size_t used = static_cast<size_t>(outPtr - out.data());
            // The resize may move the buffer, so outPtr is rebuilt from the count of bytes already
            // written.
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: replace the offending unit and go on.
        size_t used = static_cast<size_t>(outPtr - out.data());
        if (outLeft < replacement.size()) {
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        for (char c : replacement) {
            *outPtr++ = c;
            --outLeft;
        }
        // Skipping at most inLeft bytes keeps a truncated sequence at the end (EINVAL) from
        // stepping past the input.
        size_t n = inLeft < skip ? inLeft : skip;
        inPtr += n;
        inLeft -= n;
        // Resets iconv's shift state so the next call starts clean after the skipped bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Trims the buffer to the bytes actually written.
    out.resize(static_cast<size_t>(outPtr - out.data()));
    iconv_close(cd);
    return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
    // Each maximal ill-formed subsequence becomes one U+FFFD (the Unicode
    // standard's recommended practice): a lead byte with the continuation
    // bytes that could still belong to it.
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    while (i < n) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        // The allowed range of the second byte rules out overlong forms,
        // surrogates and code points above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // Bytes 0x80–0xC1 and 0xF5–0xFF can never lead, so the else branch gives each of them its
        // own U+FFFD.
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t k = 1;
        for (; k < len && i + k < n; ++k) {
            unsigned char c = p[i + k];
            // With "E0 80", 0x80 is below lo = 0xA0, so the loop stops at k = 1. That yields one
            // U+FFFD, and the lone 0x80 then yields another.
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        // A truncated "E2 82" at the end of the text stops at k = 2 < 3, so it gives a single
        // U+FFFD for both bytes.
        if (k < len) {
            out.push_back(kReplacement);
            i += k;  // the lead and the continuation bytes that fitted
            continue;
        }
        AppendUtf16(out, cp);
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i];
        // Only a high surrogate followed by a low one is combined; any unpaired surrogate becomes
        // U+FFFD.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                AppendUtf8(out, cp);
                ++i;
            } else {
                AppendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u32string Utf8ToUtf32(std::string_view s) {
    // Malformed input and lone surrogates are already U+FFFD in UTF-16.
    const std::u16string wide = Utf8ToUtf16(s);
    std::u32string out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // A high surrogate from Utf8ToUtf16 always comes with its low one, because it is made only
        // by AppendUtf16 and never from a 0xED lead.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

std::string Utf32ToUtf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (char32_t c : s)
        AppendUtf8(out, c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
    return out;
}

std::u16string AnsiToUtf16(std::string_view cp932) {
    // U+FFFD in UTF-16LE as the replacement; a bad byte is skipped alone.
    static const char kRep[] = {'\xFD', '\xFF'};
    std::string bytes = Convert("UTF-16LE", "CP932", cp932, std::string_view(kRep, 2), 1);
    // Joins each little-endian byte pair back into one UTF-16 unit.
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
    // Convert takes bytes, so the units are laid out as UTF-16LE, low byte first.
    std::string bytes(utf16.size() * 2, '\0');
    for (size_t i = 0; i < utf16.size(); ++i) {
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    // A skip of 2 passes over one UTF-16 unit for each character that cannot be converted.
    return Convert("CP932", "UTF-16LE", bytes, "?", 2);
}

}  // namespace plat
