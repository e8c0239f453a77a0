/*
 * Grabs the whole X root window with one XGetImage call and turns each pixel into a grey level
 * with the 0.299/0.587/0.114 weights, stored row by row so that index y*w+x is pixel (x,y).
 */
#include "screen_read.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool ReadScreen(std::vector<float>& grey, int& w, int& h) {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, root, &a);
    w = a.width;
    h = a.height;
    XImage* img = XGetImage(dpy, root, 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) {
        XCloseDisplay(dpy);
        return false;
    }
    grey.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            // Red is read from bits 16-23, so white 0xFFFFFF gives 255.
            grey[size_t(y) * size_t(w) + size_t(x)] =
                0.299f * float((p >> 16) & 255) + 0.587f * float((p >> 8) & 255) + 0.114f * float(p & 255);
        }
    XDestroyImage(img);
    XCloseDisplay(dpy);
    return true;
}

