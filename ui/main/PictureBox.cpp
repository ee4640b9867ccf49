// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/PictureBox.h"

#include <QPainter>

// Setters store the picture, its offset and the background colour and schedule a repaint;
// paintEvent alone draws, from what is stored.
PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::SetBackColor(const QColor& color) {
    if (color == m_backColor)
        return;
    m_backColor = color;
    update();
}

void PictureBox::Cls() {
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    update();
}

void PictureBox::PaintPicture(const QImage& picture, int x, int y) {
    m_picture = picture;
    m_offset = QPoint(x, y);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    {
        // The inner block ends this painter before QFrame::paintEvent opens its own for the
        // border; Qt allows one active painter per widget.
        QPainter painter(this);
        const QRect inner = contentsRect();
        painter.fillRect(inner, m_backColor);
        if (!m_picture.isNull()) {
            painter.setClipRect(inner);
            painter.drawImage(inner.topLeft() + m_offset, m_picture);
        }
    }
    QFrame::paintEvent(event);
}
