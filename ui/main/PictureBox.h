#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

#include <functional>

// A box that shows one picture on a plain background inside a sunken two-pixel border. Offsets are in
// pixels from the top-left corner of the inner area; what falls outside that area is cut off.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QColor BackColor() const;
    void SetBackColor(const QColor& color);
    // Removes the picture, and drops a drawing given to DrawLater that has not run yet.
    void Cls();
    void PaintPicture(const QImage& picture, int x, int y);
    // Runs draw when the box is next painted or asked what it shows, not now: during a batch the box is
    // drawn again for every line, a few thousand times a second, and only what is painted needs loading.
    // Every change other than Cls runs a waiting drawing first, so the order of changes holds.
    void DrawLater(std::function<void()> draw);

    QSize InnerSize() const { return contentsRect().size(); }
    const QImage& Picture() const;
    QPoint PictureOffset() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void RunWaitingDrawing() const;
    void Changed();

    QColor m_backColor = Qt::black;
    QImage m_picture;
    QPoint m_offset;
    // Run from the const accessors too: what the box shows does not depend on when it was drawn.
    mutable std::function<void()> m_waitingDrawing;
    bool m_painting = false;
};
