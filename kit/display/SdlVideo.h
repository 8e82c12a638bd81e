// SDL's video subsystem for the sdl backend, started on a real display or
// not at all: the driver SDL may use, the hints that depend on it, and the
// checks that turn SDL's quiet fallbacks (its offscreen and dummy drivers)
// and its crash on a compositor without an input seat into one clear
// error. One thread at a time starts and stops it: the application thread
// asks the screen's size before any window exists, then each window's
// thread uses SDL on its own.
#pragma once

#include <string>

namespace kit::display {

// False with a one-line reason when no usable display could be opened.
bool StartSdlVideo(std::string* error);
// Leaves nothing of SDL behind once no part of it is in use.
void StopSdlVideo();

// The driver SDL runs on ("x11", "wayland", "KMSDRM", ...), once started.
std::string SdlDriverName();
// Only x11 has a plain framebuffer path: there the window surface is
// shared memory of the X server; other drivers back it with a renderer.
bool SdlDriverIsX11();

}  // namespace kit::display
