#include "editor/paint_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/app/application.h"

namespace cindrel {

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // The image holds every pixel; Qt need not clear anything first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TPaintBox::CanvasFits() const {
    const qreal ratio = devicePixelRatioF();
    return canvas_.devicePixelRatio() == ratio && canvas_.size() == size() * ratio;
}

void TPaintBox::NewCanvas() {
    // In device pixels, so that the drawing is as sharp as the screen; painters on it still
    // count the logical pixels that the clicks report.
    const qreal ratio = devicePixelRatioF();
    canvas_ = QImage(size() * ratio, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(ratio);
}

QColor TPaintBox::Background() const {
    const QWidget* behind = parentWidget() ? parentWidget() : this;
    return behind->palette().color(behind->backgroundRole());
}

void TPaintBox::Draw(const std::function<void(QPainter&)>& paint) {
    if (!CanvasFits()) {
        NewCanvas();
        canvas_.fill(Background());
    }
    {
        QPainter painter(&canvas_);
        if (repaintRegion_) painter.setClipRegion(*repaintRegion_);
        paint(painter);
    }
    if (!repaintRegion_ && isVisible()) {
        // Show it now, before any repaint could start from the background again.
        drawnOver_ = true;
        repaint();
    }
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    if (!CanvasFits()) {
        NewCanvas();
        drawnOver_ = false;
    }
    if (!drawnOver_) {
        // A repaint: the background behind the box, then the owner's paint on top of it.
        const QRegion region = event->region();
        {
            QPainter painter(&canvas_);
            painter.setClipRegion(region);
            painter.fillRect(rect(), Background());
        }
        repaintRegion_ = &region;
        vxapp::Guarded([&] {
            if (OnPaint) OnPaint();
        });
        repaintRegion_ = nullptr;
    }
    drawnOver_ = false;
    QPainter screen(this);
    const QRectF target = event->rect();
    const qreal ratio = canvas_.devicePixelRatio();
    screen.drawImage(target, canvas_, QRectF(target.topLeft() * ratio, target.size() * ratio));
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    vxapp::Guarded([&] {
        if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), at.x(), at.y());
    });
}

void TPaintBox::resizeEvent(QResizeEvent*) {
    drawnOver_ = false;
}

}  // namespace cindrel
