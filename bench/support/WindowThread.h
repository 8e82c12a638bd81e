// Running a benchmark's measured work on a window's own thread, where
// drawing and presenting happen, and waiting for it. Called from any thread
// but that window's.
#pragma once

#include <functional>

class BWindow;

void OnWindowThread(BWindow* window, const std::function<void()>& work);
