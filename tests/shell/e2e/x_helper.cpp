// What a player's desktop, window manager and eyes do, for tests under Xvfb:
//   x_helper close WINDOW   asks the window to close, as its close button does (WM_DELETE_WINDOW)
//   x_helper shot FILE.png  saves the whole screen
//   x_helper dock HEIGHT    a desktop panel along the top of the screen that reserves HEIGHT
//                           rows for itself; prints its window id, stays until killed
//   x_helper colours X Y W H  the colours of that rectangle of the screen, "rrggbb count" a
//                           line, the most frequent first
// Qt first: Xlib's macros (Status, None) break Qt's headers.
#include <QImage>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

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

// The colour the panel paints itself: a magenta no game scene is made of, so a screenshot
// shows whether the panel is still in view.
constexpr unsigned long kDockColour = 0xfe02fd;

int Dock(Display* d, int height) {
    if (height <= 0) return 2;
    const int screen = DefaultScreen(d);
    const int width = DisplayWidth(d, screen);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = kDockColour;
    const Window w = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel, &attrs);
    XStoreName(d, w, "x_helper dock");
    // Placed where it asks to be, as panels are, not where the window manager would put it.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition;
    XSetWMNormalHints(d, w, &hints);
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
    // left, right, top, bottom; then the start and end of each side's strip along its edge.
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XMapWindow(d, w);
    XSync(d, False);
    std::printf("0x%lx\n", w);
    std::fflush(stdout);
    for (XEvent e;;) XNextEvent(d, &e);  // the panel lives as long as its connection
}

int Colours(Display* d, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) return 2;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!img) return 1;
    std::map<unsigned long, long> counts;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) ++counts[XGetPixel(img, col, row) & 0xffffffu];
    XDestroyImage(img);
    std::vector<std::pair<unsigned long, long>> sorted(counts.begin(), counts.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [colour, count] : sorted) std::printf("%06lx %ld\n", colour, count);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool colours = argc == 6 && std::strcmp(argv[1], "colours") == 0;
    if (argc != 3 && !colours) {
        std::fprintf(stderr,
                     "usage: x_helper close WINDOW | shot FILE.png | dock HEIGHT"
                     " | colours X Y W H\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    int rc = 2;
    const auto number = [&](int i) { return static_cast<int>(std::strtol(argv[i], nullptr, 0)); };
    if (colours)
        rc = Colours(d, number(2), number(3), number(4), number(5));
    else if (std::strcmp(argv[1], "dock") == 0)
        rc = Dock(d, number(2));
    else if (std::strcmp(argv[1], "close") == 0)
        rc = Close(d, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    else if (std::strcmp(argv[1], "shot") == 0)
        rc = Shot(d, argv[2]);
    XCloseDisplay(d);
    return rc;
}
