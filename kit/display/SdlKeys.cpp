#include "SdlKeys.h"

namespace kit::display {

namespace {

// Values as in InterfaceDefs.h; this folder does not see the interface kit.
struct NamedKey {
    SDL_Keycode key;
    char bytes;
};

constexpr NamedKey kNamedKeys[] = {
    { SDLK_BACKSPACE, 0x08 },
    { SDLK_TAB, 0x09 },
    { SDLK_RETURN, 0x0a },
    { SDLK_KP_ENTER, 0x0a },
    { SDLK_ESCAPE, 0x1b },
    { SDLK_LEFT, 0x1c },
    { SDLK_RIGHT, 0x1d },
    { SDLK_UP, 0x1e },
    { SDLK_DOWN, 0x1f },
    { SDLK_DELETE, 0x7f },
};

}  // namespace

std::string KeyDownBytes(SDL_Keycode key)
{
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key)
            return std::string(1, named.bytes);
    }
    // SDL names the printable keys by their ASCII character.
    if (key >= 0x20 && key < 0x7f)
        return std::string(1, char(key));
    return {};
}

bool DriverHasDesktopKeyboard(const std::string& driver)
{
    return driver == "x11" || driver == "wayland";
}

}  // namespace kit::display
