# The SDL2 every build links: the video-only static build of scripts/build-sdl,
# made once per checkout (about a minute on two cores) before the first
# configure. prepare_sdl sets sdl_cmake_args for cmake.

sdl_cmake_args=()

prepare_sdl() {
  local prefix
  prefix=$(JOBS=$JOBS scripts/build-sdl) || { echo "SDL2 could not be built (scripts/build-sdl)" >&2; return 1; }
  sdl_cmake_args=(-DQUORVANT_SDL_PREFIX="$prefix")
}
