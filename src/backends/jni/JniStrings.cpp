/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Java strings are made and read
 * by length, so a NUL inside the text doesn't end it. NewJavaString and ToUtf8 each pair one JNI
 * transfer with one of the converters.
 */
#include "backends/jni/JniStrings.h"

#include <limits>

#include "platform/ui/Utf8.h"

namespace jni {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : ui::DecodeUtf8(text)) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // U+1F600 leaves 0xF600: the upper bits, 0x3D, give 0xD83D and the low ten, 0x200,
            // give 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound is tested before text[i + 1] is read, so a high surrogate at the very end
        // counts as unpaired.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // A lone surrogate is turned into U+FFFD by the encoder.
        ui::AppendUtf8(out, c);
    }
    return out;
}

jstring NewJavaString(JNIEnv* env, std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    // jsize is a signed 32-bit type; a longer text would be cut or turn negative in the cast.
    if (wide.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        env->ThrowNew(env->FindClass("java/lang/OutOfMemoryError"), "text too long for Java");
        return nullptr;
    }
    static_assert(sizeof(jchar) == sizeof(char16_t));
    return env->NewString(reinterpret_cast<const jchar*>(wide.data()),
                          static_cast<jsize>(wide.size()));
}

std::string ToUtf8(JNIEnv* env, jstring text) {
    if (!text)
        return {};
    const jsize length = env->GetStringLength(text);
    std::u16string wide(static_cast<size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(wide.data()));
    return Utf16ToUtf8(wide);
}

}  // namespace jni
