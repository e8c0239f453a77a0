/* ri-bench-window [full]: the least a game of ours has to do before its first
 * frame on this machine: start SDL's video, open an 800x600 OpenGL window (with
 * "full", a borderless one covering the desktop, the size the game draws at
 * full screen), clear it and present it. bench_process times it like the
 * game, as the floor under the game's own start-up. Ends when asked to close,
 * or after 10 s. */
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

int main(int argc, char** argv) {
    const int full = argc > 1 && SDL_strcmp(argv[1], "full") == 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Rect at = {(int)SDL_WINDOWPOS_CENTERED, (int)SDL_WINDOWPOS_CENTERED, 800, 600};
    if (full && SDL_GetDisplayBounds(0, &at) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("ri-bench-window", at.x, at.y, at.w, at.h,
                                     SDL_WINDOW_OPENGL | (full ? SDL_WINDOW_BORDERLESS : 0));
    if (!w) return 1;
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return 1;
    glClearColor(20 / 255.0f, 24 / 255.0f, 52 / 255.0f, 1);
    for (int i = 0; i < 2; ++i) { /* two frames, as the game's window and first splash frame */
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(w);
    }
    Uint32 end = SDL_GetTicks() + 10000;
    SDL_Event e;
    while (SDL_GetTicks() < end)
        if (SDL_WaitEventTimeout(&e, 100) && e.type == SDL_QUIT) break;
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
