#pragma once

#include <string>
#include <string_view>

namespace ui {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes UTF-8 into code points. Every malformed sequence (a stray continuation byte, a
// truncated, overlong or surrogate encoding, a value past U+10FFFF) becomes one U+FFFD, so text
// from anywhere can be laid out.
std::u32string DecodeUtf8(std::string_view text);
void DecodeUtf8(std::string_view text, std::u32string& out);
// Whether DecodeUtf8 would replace nothing: the same rules, without decoding.
bool IsValidUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace ui
