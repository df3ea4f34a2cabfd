#pragma once
// A paint box: a view without a surface of its own that its owner paints on. What it shows is
// kept in an image, so that a paint outside a repaint draws over it without clearing, as on a
// real screen; a repaint that the system asks for starts from the parent's plain background.
#include <QImage>
#include <QWidget>
#include <functional>

class QPainter;

namespace cindrel {

class TPaintBox : public QWidget {
public:
    explicit TPaintBox(QWidget* parent);

    // The paint event: runs for every repaint after the background has been painted, and
    // whenever the owner draws on the box directly.
    std::function<void()> OnPaint;
    // A mouse button pressed over the box, with the modifier keys and the pixel position.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;

    // Draws on what the box shows. Inside a repaint the drawing is clipped to the region being
    // repainted; outside one it goes over the present content and is shown at once.
    void Draw(const std::function<void(QPainter&)>& paint);

    // What the box shows now, in device pixels (its device pixel ratio is the box's).
    const QImage& Shown() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CanvasFits() const;
    void NewCanvas();
    QColor Background() const;

    QImage canvas_;
    const QRegion* repaintRegion_ = nullptr;  // set while a system repaint runs
    bool drawnOver_ = false;                  // content changed by a direct paint, not shown yet
};

}  // namespace cindrel
