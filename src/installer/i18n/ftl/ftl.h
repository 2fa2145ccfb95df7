// Our reader and formatter for the part of the Fluent translation-list format that the
// message catalogues use: one-line messages "key = text" whose text holds plain text and
// variable placeables "{ $name }", comments and empty lines. Nothing else of the format
// (terms, attributes, selectors, multi-line patterns, functions) is read; such input is a
// syntax error, and so is anything that a strict reading of the subset does not allow
// (see parse_resource). Formatting follows the format's reference rules, so the bytes that
// reach the user match what a full Fluent implementation would give for the same catalogue.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace vrn_installer::i18n::ftl {

// One piece of a message's text: literal text, or a variable placeable by name.
struct Element {
    enum class Kind : std::uint8_t { Text, Variable };
    Kind kind;
    std::string_view text;  // the literal text, or the variable's name without "$"

    bool operator==(const Element&) const = default;
};

// A message as read: its key and its text as a list of elements (never empty).
struct Message {
    std::string_view key;
    std::span<const Element> value;
};

// A named argument of a formatting call. Values go in as given, as text.
struct Arg {
    std::string_view name;
    std::string_view value;
};

// The messages of one catalogue, in file order. Owns a copy of the text that its keys and
// elements point into, so it can be moved freely.
class Resource {
  public:
    const std::vector<Message>& messages() const { return messages_; }

  private:
    friend vrn::Result<Resource> parse_resource(std::string text);
    std::unique_ptr<const std::string> source_;
    std::vector<Element> elements_;
    std::vector<Message> messages_;
};

// Reads a catalogue. Each of these is a syntax error, reported with its line and column:
// bytes that are not UTF-8; a byte-order mark; a carriage return or tab; white space at the
// end of a line; a text that does not end with a line feed (the empty text included); a
// comment that is not "#" followed by a space or the end of the line; a line that is not
// empty, a comment or "key = text" with exactly one space on each side of "="; a key not of
// the form [a-z]+(-[a-z]+)*; an empty text or one that starts with white space; a "{" that
// does not open "{ $name }" with one space inside each brace (name: a letter, then letters,
// digits, "_" or "-"); a "}" outside such a placeable. A repeated key is not a syntax error;
// Bundle::add_resource refuses it. The resource keeps the text.
vrn::Result<Resource> parse_resource(std::string text);

// The messages of one language, ready to format. Only read after it is built, so one bundle
// can be shared by any number of threads.
class Bundle {
  public:
    explicit Bundle(std::string language);

    // The language identifier it was made for ("en-US").
    const std::string& language() const { return language_; }

    // Adds every message of the resource, or none: a key that the resource repeats or that
    // the bundle already holds is refused with an error naming it.
    vrn::Status add_resource(Resource resource);

    // The message of that key, or null.
    const Message* get_message(std::string_view key) const;

    // The pattern with each variable replaced by its argument's value (the last one of that
    // name when several are given); a variable without an argument becomes "{$name}". In a
    // pattern of more than one element every variable's output is wrapped in U+2068 FIRST
    // STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE. Arguments the pattern does not use
    // are ignored; nothing fails.
    std::string format_pattern(std::span<const Element> pattern, std::span<const Arg> args) const;

    std::size_t size() const { return count_; }

  private:
    // An open-addressing hash table of the messages (which stay in their resources) by key: a
    // power-of-two number of slots, at most three quarters of them used; null marks a free one.
    std::vector<const Message*> slots_;
    std::size_t count_ = 0;
    std::string language_;
    std::vector<Resource> resources_;
};

}  // namespace vrn_installer::i18n::ftl
