// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>

#include <optional>

// A box that shows one picture on a plain background inside a sunken two-pixel border. Offsets are in
// pixels from the top-left corner of the inner area; what falls outside that area is cut off.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor& color);
    // Removes the picture.
    void Cls();
    void PaintPicture(const QImage& picture, int x, int y);

    QSize InnerSize() const { return contentsRect().size(); }
    const QImage& Picture() const { return m_picture; }
    QPoint PictureOffset() const { return m_offset; }

Q_SIGNALS:
    // The left button, pressed on the box, moved far enough to begin a drag.
    void dragStarted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint> m_pressedAt;
    QColor m_backColor = Qt::black;
    QImage m_picture;
    QPoint m_offset;
};
