/* Preloaded into the game by bench_process: writes the monotonic time and the
 * CPU time the process has used (all threads) at the first few presented
 * frames (SDL_GL_SwapWindow) to the file named by RI_SWAP_LOG, two nanosecond
 * counts per line, then gets out of the way (RI_SWAP_LOG_MAX logs that many
 * instead, to count presents over a while). The game knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define LOGGED_SWAPS 3

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = NULL;
    static int swaps = 0;
    static int most = -1;
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    if (most < 0) {
        const char* m = getenv("RI_SWAP_LOG_MAX");
        most = m ? atoi(m) : LOGGED_SWAPS;
        if (most < 0) most = LOGGED_SWAPS;
    }
    if (swaps >= most) return;
    ++swaps;
    const char* path = getenv("RI_SWAP_LOG");
    if (!path) return;
    struct timespec ts, cpu;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    char line[96];
    int n = snprintf(line, sizeof line, "%lld %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec,
                     (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
        ssize_t w = write(fd, line, (size_t)n);
        (void)w;
        close(fd);
    }
}
