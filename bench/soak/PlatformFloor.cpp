// The least a full-screen window with text costs on this platform: the
// libraries the front end links, one 1920x1080 pixel buffer painted
// through cairo and one playlist-sized line set with Pango, and nothing
// of our own kit. The footprint bench measures its resident memory beside
// the front end's, so the part the platform takes before the first row
// is plain.
//
//     quorvant-platform-floor headless|sdl
//
// Prints "ready" once the frame is drawn (and presented, for sdl), then
// sleeps until it is signalled. sdl opens the window the way the front
// end's x11 backend does: borderless, X's shared-memory framebuffer.
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* object) const { Free(object); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;

void PaintFrame(cairo_surface_t* surface)
{
    const Context cr(cairo_create(surface));
    cairo_set_source_rgb(cr.get(), 0, 0, 0.2);
    cairo_paint(cr.get());

    PangoLayout* layout = pango_cairo_create_layout(cr.get());
    PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans Bold");
    pango_font_description_set_absolute_size(font, 58 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "  1: Artist 1 - A song title of ordinary length no. 1", -1);
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_move_to(cr.get(), 166, 300);
    pango_cairo_show_layout(cr.get(), layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_surface_flush(surface);
}

void Ready()
{
    std::puts("ready");
    std::fflush(stdout);
}

int RunHeadless()
{
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    const Surface surface(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24,
        kWidth, kHeight, kWidth * 4));
    PaintFrame(surface.get());
    Ready();
    pause();
    return 0;
}

int RunSdl()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "quorvant-platform-floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, kWidth, kHeight, SDL_WINDOW_BORDERLESS);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    if (screen == nullptr) {
        std::fprintf(stderr, "quorvant-platform-floor: %s\n", SDL_GetError());
        return 1;
    }
    {
        const Surface surface(
            cairo_image_surface_create_for_data(static_cast<unsigned char*>(screen->pixels),
                CAIRO_FORMAT_RGB24, screen->w, screen->h, screen->pitch));
        PaintFrame(surface.get());
    }
    SDL_UpdateWindowSurface(window);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {}
    Ready();
    // Handles the window's events as any program must, at a slow pace.
    for (;;) {
        while (SDL_PollEvent(&event)) {}
        SDL_Delay(100);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "headless") == 0)
        return RunHeadless();
    if (argc == 2 && std::strcmp(argv[1], "sdl") == 0)
        return RunSdl();
    std::fprintf(stderr, "usage: quorvant-platform-floor headless|sdl\n");
    return 2;
}
