#include "platform/app/destroy_watch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

#include "platform/app/application.h"

// After Qt: the X headers' macros would break Qt's.
#include <xcb/xproto.h>

namespace vxapp {

TDestroyWatch::TDestroyWatch(QObject& watched, std::function<void()> action)
    : QObject(&watched), action_(std::move(action)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TDestroyWatch::TDestroyWatch(QWindow& window, std::function<void()> action)
    : TDestroyWatch(static_cast<QObject&>(window), std::move(action)) {
    window_ = &window;
}

TDestroyWatch::TDestroyWatch(QWidget& window, std::function<void()> action)
    : TDestroyWatch(static_cast<QObject&>(window), std::move(action)) {
    widget_ = &window;
}

TDestroyWatch::~TDestroyWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TDestroyWatch::NativeId(WId& id) const {
    // winId() would create a native window where there is none yet.
    const QWindow* window = widget_ ? widget_->windowHandle() : window_.data();
    if (!window || !window->handle()) return false;
    id = window->winId();
    return true;
}

bool TDestroyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) return false;
    // Compared with the window's native window of this moment: one that Qt itself destroyed
    // and made anew is no longer it.
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    WId id = 0;
    if (!NativeId(id) || destroyed->window != id) return false;
    // Queued on the watch: an action still waiting when the window is freed is dropped with it.
    const auto run = [this] { Guarded(action_); };
    QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
    return false;
}

}  // namespace vxapp
