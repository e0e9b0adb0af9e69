#pragma once
// How SDL's keys and buttons map onto our key codes (the classic numbering of KeyCode.h). Keys
// without a code of ours map to KeyCode::None and are ignored.

#include "engine/input/KeyCode.h"

#include <cstdint>

namespace engine {

// An SDL_Keycode (the key's meaning in the current layout, so "E" is E on any keyboard).
KeyCode KeyCodeFromSdlKey(int32_t sdlKeycode);
// SDL_BUTTON_LEFT / RIGHT / MIDDLE: Mouse0 / Mouse1 / Mouse2.
KeyCode KeyCodeFromMouseButton(int sdlButton);
// An SDL_GameControllerButton: A jumps (Space), B crouches (LeftControl), X interacts (E), Y hides
// or comes out (H), the right shoulder throws (Q), the right stick's click puts on a rack (R),
// Back switches the torch (F), the left stick's click and the left shoulder sprint (LeftShift),
// Start is Escape. The d-pad moves instead (see InputDevices), and the triggers are Mouse0
// (right) and Mouse1 (left).
KeyCode KeyCodeFromGamepadButton(int sdlButton);

} // namespace engine
