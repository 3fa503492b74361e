#pragma once

// Text between the app (UTF-8) and Java (UTF-16). JNI's own UTF functions speak modified UTF-8,
// which encodes NUL as two bytes and characters outside the BMP as two three-byte surrogates, so
// a plain UTF-8 text would not survive them; these go through UTF-16 instead.

#include <jni.h>

#include <string>
#include <string_view>

namespace jni {

// Malformed UTF-8 becomes U+FFFD, as everywhere else in the app.
std::u16string Utf8ToUtf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// A new local reference, or null with an exception pending (out of memory).
jstring NewJavaString(JNIEnv* env, std::string_view text);
// Empty for null. The caller checks for a pending exception.
std::string ToUtf8(JNIEnv* env, jstring text);

}  // namespace jni
