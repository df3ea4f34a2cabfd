// What a player's window manager and eyes do, for tests under Xvfb without a window manager:
//   x_helper close WINDOW   asks the window to close, as its close button does (WM_DELETE_WINDOW)
//   x_helper shot FILE.png  saves the whole screen
// Qt first: Xlib's macros (Status, None) break Qt's headers.
#include <QImage>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Close(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    return 0;
}

int Shot(Display* d, const char* file) {
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 1;
    QImage out(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            out.setPixel(x, y, static_cast<QRgb>(0xff000000u | (p & 0xffffffu)));
        }
    XDestroyImage(img);
    return out.save(file, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x_helper close WINDOW | shot FILE.png\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int rc = 2;
    if (std::strcmp(argv[1], "close") == 0)
        rc = Close(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (std::strcmp(argv[1], "shot") == 0)
        rc = Shot(d, argv[2]);
    XCloseDisplay(d);
    return rc;
}
