#pragma once
// The game window: the OpenGL surface of a running game, its frame timer (the game's main
// loop), the application-wide exception handler while it exists, and its mouse, keyboard and
// wheel input. Bodies: creation, frames, failures and closing game_window.cpp; input and camera
// game_window_input.cpp.
#include <QTimer>
#include <QWindow>
#include <exception>
#include <string>

#include "shell/input_keys.h"

class TForm1 : public QWindow {
public:
    // Sets Form1 to this window before anything else, as the rendering start-up draws on it.
    TForm1();
    // FormDestroy.
    ~TForm1() override;

    // The frame timer: 50 ms, precise, off at creation; each tick runs DoTimer.
    QTimer Timer1;

    // The game's start on this window: exception handler, graphics, camera, capability report,
    // start world, timer on. Raises when any step fails.
    void FormCreate();
    // One frame; returns at once while a frame runs (a wait inside it pumps messages).
    void DoTimer();
    // The application's exception event while this window exists: timer off for good, the
    // "Except" log line, the standard error box. The event from before is back once it is
    // destroyed.
    void ExceptionHandler(const std::exception& E);
    // The user closes the window: timer off, the window frees itself, the lobby shows again.
    void FormClose();
    // Shuts OpenGL down and releases the exception event, where they are still this window's.
    void FormDestroy();
    // Ends the window now (a new game replaces it): as FormDestroy, then it frees itself; a
    // frame under way stops after the controller's part.
    void EndNow();

    void FormKeyDown(int Key, TShiftState Shift);
    // X and Y are client pixels of the framebuffer (device pixels), as the views count them.
    void FormMouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseMove(TShiftState Shift, int X, int Y);
    void FormMouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y);
    void FormMouseWheelDown(TShiftState Shift);
    void FormMouseWheelUp(TShiftState Shift);

    // Corrects the client size once the window system has framed the window.
    void FitFrame();

    // True once a frame has set up the main view: before that a press has no world point.
    bool HasWorldView() const { return viewReady_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;

private:
    bool viewReady_ = false;
    bool ended_ = false;     // closed or ended: freed at the next turn of the event loop
    bool replaced_ = false;  // ended because a new game window takes its place
    bool fitted_ = false;
};

// The game window of the run; nil while there is none.
extern TForm1* Form1;
// True while a frame runs; one for all game windows.
extern bool InFrame;

// The game's standard error box: the application's title, a stop icon, OK, and the message with
// a full stop added when its last character sorts after ".".
void ShowStandardErrorBox(const std::string& Message);

// Creates the game window (Form1), runs FormCreate and shows it. When FormCreate fails the
// window is destroyed again and the failure passes on.
void CreateGameWindow();
