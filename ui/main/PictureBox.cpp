#include "ui/main/PictureBox.h"

#include <QPainter>

#include <utility>

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
}

QColor PictureBox::BackColor() const {
    RunWaitingDrawing();
    return m_backColor;
}

void PictureBox::SetBackColor(const QColor& color) {
    RunWaitingDrawing();
    if (color == m_backColor)
        return;
    m_backColor = color;
    Changed();
}

void PictureBox::Cls() {
    if (m_picture.isNull() && !m_waitingDrawing)
        return;
    m_waitingDrawing = nullptr;
    m_picture = QImage();
    Changed();
}

void PictureBox::PaintPicture(const QImage& picture, int x, int y) {
    RunWaitingDrawing();
    m_picture = picture;
    m_offset = QPoint(x, y);
    Changed();
}

void PictureBox::DrawLater(std::function<void()> draw) {
    RunWaitingDrawing();
    m_waitingDrawing = std::move(draw);
    Changed();
}

const QImage& PictureBox::Picture() const {
    RunWaitingDrawing();
    return m_picture;
}

QPoint PictureBox::PictureOffset() const {
    RunWaitingDrawing();
    return m_offset;
}

void PictureBox::RunWaitingDrawing() const {
    // Taken out first: the drawing changes the box through its other members, which would run it again.
    if (const std::function<void()> draw = std::exchange(m_waitingDrawing, nullptr))
        draw();
}

void PictureBox::Changed() {
    if (!m_painting)
        update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    // A drawing that runs now is painted now; asking for another paint would paint the box twice.
    m_painting = true;
    RunWaitingDrawing();
    m_painting = false;
    {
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
