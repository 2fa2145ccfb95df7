// The interface languages and message lookup of both front ends: the 22 languages, the
// process-wide current language, and t / t_args, which look a text up by key in the current
// language's catalogue with English (US) as the fallback. Lookups never fail: a missing
// message gives its key, a missing argument the placeholder "{$name}". Which language the
// installed suite uses is not decided here (that is InstallConfig::language).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "installer/i18n/ftl/ftl.h"

namespace vrn_installer::i18n {

// One of the 22 interface languages; its position (0 to 21) indexes the catalogue table.
class Locale {
  public:
    enum Value : std::uint8_t {
        EnUs,
        EnGb,
        Ar,
        Bn,
        De,
        Es,
        Fa,
        Fil,
        Fr,
        Hi,
        Id,
        It,
        Ja,
        Ko,
        Nl,
        Pl,
        PtBr,
        Ru,
        Tr,
        Ur,
        Vi,
        ZhCn,
    };
    static constexpr std::size_t COUNT = 22;
    // Every locale, in position order.
    static const std::array<Locale, COUNT> ALL;

    constexpr Locale(Value value) noexcept
        : value_(value) {}  // NOLINT(google-explicit-constructor)

    constexpr Value value() const { return value_; }
    constexpr std::size_t position() const { return value_; }

    // The locale of a code: lower-cased with the full Unicode mapping (the same in every
    // process locale), "_" turned into "-", then compared exactly with each locale's accepted
    // codes ("en", "en-us", "pt", "zh-hans", ...). No prefix or region fallback.
    static std::optional<Locale> from_code(std::string_view code);
    // "en-US", "en-GB", "pt-BR", "zh-CN", else the lower-case code ("de"). Also the language
    // identifier of its catalogue.
    std::string_view code() const;
    // The language's own name for itself ("Deutsch").
    std::string_view native_name() const;

    friend constexpr bool operator==(Locale, Locale) = default;

  private:
    Value value_;
};

inline constexpr std::array<Locale, Locale::COUNT> Locale::ALL = {
    Locale::EnUs, Locale::EnGb, Locale::Ar, Locale::Bn,   Locale::De,   Locale::Es,
    Locale::Fa,   Locale::Fil,  Locale::Fr, Locale::Hi,   Locale::Id,   Locale::It,
    Locale::Ja,   Locale::Ko,   Locale::Nl, Locale::Pl,   Locale::PtBr, Locale::Ru,
    Locale::Tr,   Locale::Ur,   Locale::Vi, Locale::ZhCn,
};

using Arg = ftl::Arg;

// The current interface language; en-US when the process starts. Any thread.
void set_locale(Locale locale);
Locale current_locale();
// set_locale of Locale::from_code(code); false (and nothing changed) when it names none.
bool set_locale_from_code(std::string_view code);

// Sets the current language from the first of LANG, LC_ALL and LC_MESSAGES (in this order)
// that is set to valid UTF-8, even when that one is empty or names no language we have; its
// part before the first "." with "_" turned into "-" is matched by Locale::from_code. No
// other source is consulted; when nothing matches the language stays as it was.
void detect_system_locale();

// The message of that key in the current language, else in English (US), else the key
// itself, formatted without arguments (its variables show as placeholders). "app-name"
// gives the product's display name at once.
std::string t(std::string_view key);
// The same lookup, formatted with the given named arguments (values as text). There is no
// "app-name" shortcut here.
std::string t_args(std::string_view key, std::span<const Arg> args);
std::string t_args(std::string_view key, std::initializer_list<Arg> args);

}  // namespace vrn_installer::i18n
