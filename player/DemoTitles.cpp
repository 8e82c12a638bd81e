/*
 * Builds the list anew on each call, so the caller owns its copy; the longest title is two
 * adjacent literals joined into one string.
 */
#include "DemoTitles.h"

namespace player {

std::vector<std::string> DemoTitles()
{
    return {
        "Morning Tide",
        "Café de Flore",
        "Año Nuevo en Cádiz",
        "Über den Wolken",
        "Blue",
        "The Long Road Home Through the Valley of Forgotten Summer Evenings (Extended Live "
        "Version)",
        "夜の散歩",
        "Starlight 🌟",
        "Nocturne in E-flat",
        "Smørrebrød Blues",
        "Ζορμπάς",
        "Last Train",
    };
}

}  // namespace player
