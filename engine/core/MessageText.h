#pragma once
// What a message quotes of a name, path or value it got from a file: at most 200 characters, so
// a 50 MB object name costs one readable line, not 50 MB of log.

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

constexpr size_t kMaxQuotedChars = 200;

// The text itself when short; else its first characters (never cutting a UTF-8 sequence), "..."
// and its full size: "Lamp Lamp Lamp ...(52428800 bytes)".
std::string Clipped(std::string_view text, size_t maxChars = kMaxQuotedChars);

// Clipped and in single quotes: 'Lamp'.
std::string QuotedName(std::string_view text);

} // namespace engine
