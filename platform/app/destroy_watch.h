#pragma once
// A top-level window that another X client destroys (as "xdotool windowclose" does) is gone for
// the player as surely as a closed one, yet Qt neither notices nor tells the window. The watch
// notices and runs the window's own close path, so that its program goes on, or ends, as after a
// close by the window manager. Without X (another platform plugin) it does nothing.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

namespace vxapp {

class TDestroyWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches the window's native window for as long as the window exists (the watch is its
    // child). The action runs from the event loop once that native window has been destroyed,
    // never while Qt is still handling the X event.
    TDestroyWatch(QWindow& window, std::function<void()> action);
    TDestroyWatch(QWidget& window, std::function<void()> action);
    ~TDestroyWatch() override;

    TDestroyWatch(const TDestroyWatch&) = delete;
    TDestroyWatch& operator=(const TDestroyWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    TDestroyWatch(QObject& watched, std::function<void()> action);
    // The native window now, without creating one: none before the first show.
    bool NativeId(WId& id) const;

    QPointer<QWindow> window_;
    QPointer<QWidget> widget_;
    std::function<void()> action_;
};

}  // namespace vxapp
