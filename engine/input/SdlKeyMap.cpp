/*
 * Translates SDL key, mouse button and controller button values into the engine's key codes
 * through three stateless lookups. Each ends in KeyCode::None when nothing matches, so a caller
 * can pass in whatever SDL reports. The keyboard lookup tries named keys first, then the function
 * keys, then the ASCII range.
 */
#include "engine/input/SdlKeyMap.h"

#include <SDL.h>

namespace engine {

KeyCode KeyCodeFromSdlKey(int32_t key) {
    switch (key) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    // Shares its code with the main Return key, which takes the ASCII path below, so game code
    // cannot tell the two apart.
    case SDLK_KP_ENTER: return KeyCode::Return;
    default: break;
    }
    // Works by offset, so F1 to F12 must stay consecutive in KeyCode: SDLK_F3 is 2 past SDLK_F1
    // and becomes KeyCode::F1 + 2.
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    // SDL's printable keys (and Backspace, Tab, Return, Escape) carry their ASCII value, as ours
    // do; letters come lower case from SDL, which is our numbering too.
    if (key == SDLK_BACKSPACE || key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_ESCAPE)
        return static_cast<KeyCode>(key);
    // 'e' (101) passes through unchanged, while 65 to 90 and anything above 126 fall to None.
    if (key >= 32 && key <= 126 && !(key >= 'A' && key <= 'Z')) return static_cast<KeyCode>(key);
    return KeyCode::None;
}

KeyCode KeyCodeFromMouseButton(int button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    default: return KeyCode::None;
    }
}

KeyCode KeyCodeFromGamepadButton(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::Space;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::LeftControl;
    case SDL_CONTROLLER_BUTTON_X: return KeyCode::E;
    case SDL_CONTROLLER_BUTTON_Y: return KeyCode::H;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return KeyCode::Q;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return KeyCode::R;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::F;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return KeyCode::LeftShift;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::Escape;
    default: return KeyCode::None;
    }
}

} // namespace engine
