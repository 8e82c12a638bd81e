// A key SDL reports as the bytes of the kit's B_KEY_DOWN (InterfaceDefs.h
// codes, or the character a plain key types). Any thread.
#pragma once

#include <SDL_keycode.h>

#include <string>

namespace kit::display {

// "" for keys the kit passes on as nothing (modifiers, function keys).
std::string KeyDownBytes(SDL_Keycode key);

// Only desktop drivers give this program the keyboard: on the console SDL
// reads the input devices themselves, which belong to quorvant-remote.
bool DriverHasDesktopKeyboard(const std::string& driver);

}  // namespace kit::display
