// The yardstick for the window figures: the least SDL2 program with a window of the game's size.
// It clears and presents one frame, then sleeps on events until the window closes or the time is up.
// Prints "first frame at <seconds of the system clock>" once its first frame is presented.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  double quitAfter = argc > 1 ? std::atof(argv[1]) : 0;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 14, 20, 52, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::fprintf(stderr, "first frame at %.6f\n", double(now.tv_sec) + now.tv_nsec / 1e9);
  Uint32 end = SDL_GetTicks() + Uint32(quitAfter * 1000);
  for (;;) {
    Uint32 t = SDL_GetTicks();
    if (quitAfter > 0 && t >= end) break;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, quitAfter > 0 ? int(end - t) : 1000) && e.type == SDL_QUIT) break;
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
