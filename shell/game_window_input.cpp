// The game window's input: mouse, keys and wheel turned into commands for the controller and
// into camera changes.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "control/engine_gamecontrol.h"
#include "engine/game/engine_game.h"
#include "engine/game/view_state.h"
#include "engine/render/hud_space.h"
#include "engine/render/render_context.h"
#include "engine/render/selection_drag.h"
#include "engine/render/views.h"
#include "platform/app/application.h"
#include "platform/core/errors.h"
#include "platform/core/keystate.h"
#include "shell/game_window.h"

namespace {

// These are Windows virtual-key numbers as VirtualKeyOf returns them: A is 0x41 = 65, F11 is 0x70
// + 10 = 122, Home is 0x24 = 36 and End is 0x23 = 35.
constexpr int kKeyA = 65, kKeyF11 = 122, kKeyHome = 36, kKeyEnd = 35;

// Throws when no game runs, so every caller can use the reference without a check.
TGame& RunningGame() {
    if (!::Game) throw Exception("No game is running");
    return *::Game;
}

TPlayer& LocalPlayer() {
    TGame& g = RunningGame();
    // A game without a local player state raises a range error instead of handing out a null
    // reference.
    if (!g.LocalPlayerState) throw ERangeError();
    return *g.LocalPlayerState;
}

void Issue(const TCommand& cmd) {
    if (!Controller) throw Exception("No controller");
    Controller->IssueCommand(cmd);
}

// A fresh command: every byte zero but the kind.
TCommand NewCommand(std::uint8_t kind) {
    // Value-initialisation zeroes every field, so the parameters and flags a command does not set
    // read 0.
    TCommand cmd{};
    cmd.Kind = kind;
    return cmd;
}

// Qt reports positions in logical pixels; the views and HudSpace count device pixels.
QPoint DevicePixel(const QWindow& window, const QPointF& logical) {
    // With a ratio of 2, the logical point (10.3, 4.7) becomes (21, 9), since qRound(20.6) = 21
    // and qRound(9.4) = 9.
    const qreal ratio = window.devicePixelRatio();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}

// A client pixel in HudSpace, by the window's size in the same pixels.
THudPoint ClientToHud(const QWindow& window, int X, int Y) {
    // The window size is taken in device pixels, like X and Y, so PixelToHud divides like by like.
    const QSize size = DevicePixelSize(window);
    return PixelToHud(X, Y, size.width(), size.height());
}

// Converts a HUD point on the minimap into map coordinates scaled by the running game's Width and
// Height. It throws when no game runs.
void MinimapPoint(const THudPoint& h, double& x, double& y) {
    const TGame& g = RunningGame();
    HudToMap(h.X, h.Y, g.Width, g.Height, x, y);
}

}  // namespace

// One press can do several things. A left press on the mini scene moves the view to the player's
// event point, and one elsewhere off the minimap starts a rectangle selection. A left press on the
// minimap moves the view there. A right press sends a move order to the press's point, and on the
// minimap that point is a map point.
void TForm1::FormMouseDown(Qt::MouseButton Button, TShiftState, int X, int Y) {
    const THudPoint h = ClientToHud(*this, X, Y);
    const bool onMinimap = MinimapRect.Contains(h.X, h.Y);
    double px = 0, py = 0;
    // Outside the minimap a press before the first frame has no world point: it starts no
    // selection and sends no command.
    bool hasPoint = true;
    // The minimap is checked first, so a press on it has a point even before the first frame.
    if (onMinimap)
        MinimapPoint(h, px, py);
    else if (HasWorldView())
        Unproject(X, Y, px, py);
    else
        hasPoint = false;

    bool onMiniScene = false;
    if (MiniSceneRect.Contains(h.X, h.Y) && Button == Qt::LeftButton) {
        TPlayer& p = LocalPlayer();
        p.ViewX = p.EventX;
        p.ViewY = p.EventY;
        onMiniScene = true;
    }
    // The selection's first corner is kept as a world point. FormMouseUp completes the rectangle.
    if (Button == Qt::LeftButton && !onMinimap && !onMiniScene && hasPoint) {
        SelectStartX = px;
        SelectStartY = py;
        Selecting = true;
    }
    if (Button == Qt::LeftButton && onMinimap) {
        TPlayer& p = LocalPlayer();
        p.ViewX = px;
        p.ViewY = py;
    }
    if (Button == Qt::RightButton && hasPoint) {
        // Param1 stays zero. Param2 and Param3 carry the target's x and y.
        TCommand cmd = NewCommand(cmdMoveTo);
        cmd.Param2 = static_cast<float>(px);
        cmd.Param3 = static_cast<float>(py);
        Issue(cmd);
    }
}

// Dragging with the left button held on the minimap keeps moving the view. Any other move updates
// the cursor's world point.
void TForm1::FormMouseMove(TShiftState Shift, int X, int Y) {
    const THudPoint h = ClientToHud(*this, X, Y);
    if (MinimapRect.Contains(h.X, h.Y) && (Shift & ssLeft)) {
        TPlayer& p = LocalPlayer();
        MinimapPoint(h, p.ViewX, p.ViewY);
    } else {
        Unproject(X, Y, CursorX, CursorY);
    }
}

void TForm1::FormMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    // The cursor is refreshed first, so the rectangle's far corner is the release point.
    Unproject(X, Y, CursorX, CursorY);
    if (Button == Qt::LeftButton && Selecting) {
        Selecting = false;
        TCommand cmd = NewCommand(cmdSelectRect);
        // Shift held at release gives Flags 1, otherwise 0.
        cmd.Flags = (Shift & ssShift) ? 1 : 0;
        cmd.Param1 = static_cast<float>(SelectStartX);
        cmd.Param2 = static_cast<float>(SelectStartY);
        cmd.Param3 = static_cast<float>(CursorX);
        cmd.Param4 = static_cast<float>(CursorY);
        Issue(cmd);
    }
}

void TForm1::FormKeyDown(int Key, TShiftState Shift) {
    if (Key == kKeyA && (Shift & ssCtrl)) Issue(NewCommand(cmdSelectAll));
    if (Key == kKeyF11) SetFullscreen(1024, 768, 32, 75);
    // Home and End step the distance by 1 within 5 to 30. At 6, Home gives 5. At 5 it does
    // nothing, and End stops at 30 the same way.
    if (Key == kKeyHome && CameraDistance > 5) CameraDistance = CameraDistance - 1;
    if (Key == kKeyEnd && CameraDistance < 30) CameraDistance = CameraDistance + 1;
}

void TForm1::FormMouseWheelDown(TShiftState) {
    // The pitch steps up by 10 but never past 60. From 40 it goes to 50, and from 50 or more, even
    // 55, it goes to 60.
    CameraPitch = CameraPitch >= 50 ? 60 : CameraPitch + 10;
}

void TForm1::FormMouseWheelUp(TShiftState) {
    // The pitch steps down by 10 but never below 0. From 30 it goes to 20, and from 10 or less,
    // say 5, it goes to 0.
    CameraPitch = CameraPitch <= 10 ? 0 : CameraPitch - 10;
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    const int key = VirtualKeyOf(event->key(), event->modifiers());
    // The key state learns of the press before FormKeyDown runs, whatever the handler then does.
    keystate::KeyEvent(key, true);
    // Key events carry no buttons, so they are read from the application, and the shift state
    // includes buttons held during the key.
    const TShiftState shift = ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons());
    vxapp::Guarded([&] { FormKeyDown(key, shift); });
    event->ignore();  // the key is not consumed
}

void TForm1::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat sends a release before each repeated press; the key stays down.
    if (!event->isAutoRepeat())
        keystate::KeyEvent(VirtualKeyOf(event->key(), event->modifiers()), false);
    event->ignore();
}

void TForm1::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = DevicePixel(*this, event->position());
    // Qt's buttons() already includes the button just pressed. On release it no longer includes
    // the released one.
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    vxapp::Guarded([&] { FormMouseDown(event->button(), shift, pos.x(), pos.y()); });
}

void TForm1::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = DevicePixel(*this, event->position());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    vxapp::Guarded([&] { FormMouseMove(shift, pos.x(), pos.y()); });
}

void TForm1::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = DevicePixel(*this, event->position());
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    vxapp::Guarded([&] { FormMouseUp(event->button(), shift, pos.x(), pos.y()); });
}

void TForm1::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel counts, so a horizontal scroll gives 0 and changes nothing. One
    // event moves the pitch by one step, whatever the size of its delta.
    const int delta = event->angleDelta().y();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    vxapp::Guarded([&] {
        if (delta < 0) FormMouseWheelDown(shift);  // turned towards the user
        if (delta > 0) FormMouseWheelUp(shift);
    });
    event->ignore();  // not marked handled
}
