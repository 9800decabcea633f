// The smallest program that shows a changing picture in a real window as the
// game does: an 800 x 600 window surface, one 40 x 40 box moving across it,
// only the box's old and new places sent to the screen, 60 pictures a second
// (a sleep until the next one's turn), the events read between them. Its CPU
// share is the floor that bench/frame_cost.sh compares the game against; like
// the game it shows "FPS:<n>" in its caption once a second.
#include <SDL.h>

#include <chrono>
#include <string>
#include <thread>

int main(int, char**)
{
    // The window's own surface (shared memory on X11), as the game has it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("minimal window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800,
                                          600, 0);
    SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!screen)
        return 1;
    SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);

    using clock = std::chrono::steady_clock;
    const auto interval = std::chrono::nanoseconds(1000000000 / 60);
    auto next = clock::now() + interval;
    auto second = clock::now();
    int frames = 0;
    SDL_Rect box{0, 280, 40, 40};
    for (bool running = true; running;) {
        for (SDL_Event e; SDL_PollEvent(&e);)
            if (e.type == SDL_QUIT)
                running = false;
        SDL_Rect old = box;
        SDL_FillRect(screen, &old, SDL_MapRGB(screen->format, 0, 0, 0));
        box.x = (box.x + 4) % (800 - box.w);
        SDL_FillRect(screen, &box, SDL_MapRGB(screen->format, 255, 200, 0));
        SDL_Rect areas[2] = {old, box};
        std::this_thread::sleep_until(next);
        next += interval;
        SDL_UpdateWindowSurfaceRects(window, areas, 2);
        ++frames;
        if (clock::now() - second >= std::chrono::seconds(1)) {
            second = clock::now();
            SDL_SetWindowTitle(window, ("FPS:" + std::to_string(frames)).c_str());
            frames = 0;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
