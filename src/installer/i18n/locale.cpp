#include <unicode/ustring.h>

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

#include "installer/i18n/i18n.h"
#include "utilities/strings/strings.h"

namespace vrn_installer::i18n {
namespace {

struct LocaleInfo {
    std::string_view code;
    std::string_view native_name;
    std::array<std::string_view, 4> accepted;  // normalised; unused slots are empty
};

constexpr std::array<LocaleInfo, Locale::COUNT> kLocales = {{
    {"en-US", "English (US)", {"en", "en-us"}},
    {"en-GB", "English (UK)", {"en-gb"}},
    {"ar", "العربية", {"ar", "ar-sa", "ar-eg"}},
    {"bn", "বাংলা", {"bn", "bn-bd", "bn-in"}},
    {"de", "Deutsch", {"de", "de-de", "de-at", "de-ch"}},
    {"es", "Español", {"es", "es-es", "es-mx", "es-ar"}},
    {"fa", "فارسی", {"fa", "fa-ir"}},
    {"fil", "Filipino", {"fil", "fil-ph"}},
    {"fr", "Français", {"fr", "fr-fr", "fr-ca"}},
    {"hi", "हिन्दी", {"hi", "hi-in"}},
    {"id", "Bahasa Indonesia", {"id", "id-id"}},
    {"it", "Italiano", {"it", "it-it"}},
    {"ja", "日本語", {"ja", "ja-jp"}},
    {"ko", "한국어", {"ko", "ko-kr"}},
    {"nl", "Nederlands", {"nl", "nl-nl"}},
    {"pl", "Polski", {"pl", "pl-pl"}},
    {"pt-BR", "Português (Brasil)", {"pt", "pt-br"}},
    {"ru", "Русский", {"ru", "ru-ru"}},
    {"tr", "Türkçe", {"tr", "tr-tr"}},
    {"ur", "اردو", {"ur", "ur-pk"}},
    {"vi", "Tiếng Việt", {"vi", "vi-vn"}},
    {"zh-CN", "简体中文", {"zh", "zh-cn", "zh-hans"}},
}};

// Full Unicode lower-casing in the root locale, so that the process locale (Turkish dotless
// i, for one) never changes what a code means. Nothing for text that is not UTF-8.
std::optional<std::string> to_lower_root(std::string_view text) {
    if (text.empty()) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    int32_t length16 = 0;
    u_strFromUTF8(nullptr, 0, &length16, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string utf16(static_cast<std::size_t>(length16), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(utf16.data(), length16, nullptr, text.data(), static_cast<int32_t>(text.size()),
                  &status);
    if (U_FAILURE(status)) return std::nullopt;

    // Full lower-casing can lengthen the text (U+0130 becomes two code units).
    std::u16string lower(utf16.size() * 3 + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t lower_length =
        u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(),
                     static_cast<int32_t>(utf16.size()), "", &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::string out(static_cast<std::size_t>(lower_length) * 3, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lower.data(),
                lower_length, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

// CURRENT_LOCALE: the current interface language. Readers copy the one-byte value and let go
// of the lock before they format anything.
struct CurrentLocaleCell {
    std::shared_mutex mutex;
    Locale value = Locale::EnUs;
};
CurrentLocaleCell CURRENT_LOCALE;

}  // namespace

std::optional<Locale> Locale::from_code(std::string_view code) {
    std::optional<std::string> normalised = to_lower_root(code);
    if (!normalised || normalised->empty()) return std::nullopt;
    for (char& c : *normalised) {
        if (c == '_') c = '-';
    }
    for (const Locale locale : ALL) {
        for (const std::string_view accepted : kLocales[locale.position()].accepted) {
            if (!accepted.empty() && accepted == *normalised) return locale;
        }
    }
    return std::nullopt;
}

std::string_view Locale::code() const { return kLocales[position()].code; }

std::string_view Locale::native_name() const { return kLocales[position()].native_name; }

void set_locale(Locale locale) {
    const std::unique_lock lock(CURRENT_LOCALE.mutex);
    CURRENT_LOCALE.value = locale;
}

Locale current_locale() {
    const std::shared_lock lock(CURRENT_LOCALE.mutex);
    return CURRENT_LOCALE.value;
}

bool set_locale_from_code(std::string_view code) {
    const std::optional<Locale> locale = Locale::from_code(code);
    if (!locale) return false;
    set_locale(*locale);
    return true;
}

void detect_system_locale() {
    // LANG comes first here, unlike POSIX's own order (LC_ALL first): only the graphical
    // wizard asks, and this order is what it has always done.
    std::string_view value;
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"}) {
        const char* set = std::getenv(name);
        if (set == nullptr || !vrn_utilities::strings::is_valid_utf8(set)) continue;
        value = set;
        break;
    }
    std::string code(value.substr(0, value.find('.')));
    for (char& c : code) {
        if (c == '_') c = '-';
    }
    if (code.empty()) return;
    if (const std::optional<Locale> locale = Locale::from_code(code)) set_locale(*locale);
}

}  // namespace vrn_installer::i18n
