/*
 * Fills the table of GL function pointers by name, which needs a current GL context.
 */
#include "engine/render/GlFunctions.h"

#include <SDL.h>

namespace engine {

bool GlFunctions::Load(std::string& missing) {
    missing.clear();
#define ZORVIK_GL_LOAD(type, member, symbol)                                                                           \
    member = reinterpret_cast<type>(SDL_GL_GetProcAddress(#symbol));                                                   \
    if (!member) missing += (missing.empty() ? "" : ", ") + std::string(#symbol);
    // Each name is tried even after one fails, so missing lists them all.
    ZORVIK_GL_FUNCTIONS(ZORVIK_GL_LOAD)
#undef ZORVIK_GL_LOAD
    return missing.empty();
}

} // namespace engine
