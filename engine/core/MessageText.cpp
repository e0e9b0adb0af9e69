#include "engine/core/MessageText.h"

#include <algorithm>

namespace engine {

std::string Clipped(std::string_view text, size_t maxChars) {
    if (text.size() <= maxChars) return std::string(text);
    size_t cut = maxChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // a continuation byte
    std::string out(text.substr(0, cut));
    out.append("...(").append(std::to_string(text.size())).append(" bytes)");
    return out;
}

std::string QuotedName(std::string_view text) {
    // Built by appending: GCC 12 misreports "'" + s + "'" as an overlapping copy at -O3.
    std::string out;
    out.reserve(std::min(text.size(), kMaxQuotedChars) + 24);
    out.append(1, '\'').append(Clipped(text)).append(1, '\'');
    return out;
}

} // namespace engine
