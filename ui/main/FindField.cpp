// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/FindField.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

bool IsFieldKey(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

bool GoesToTheList(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

FindField::FindField(QWidget* parent)
    : QLineEdit(parent)
    , m_noMatch(new QLabel(QStringLiteral("нет совпадений"), this)) {
    m_noMatch->setObjectName(QStringLiteral("lblNoMatch"));
    m_noMatch->setForegroundRole(QPalette::PlaceholderText);
    m_noMatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_noMatch->adjustSize();
    m_noMatch->hide();
}

void FindField::ShowNoMatch(bool none) {
    if (none == m_noMatch->isVisible())
        return;
    m_noMatch->setVisible(none);
    // The typed text keeps clear of the label.
    setTextMargins(0, 0, none ? m_noMatch->width() : 0, 0);
}

bool FindField::NoMatchShown() const {
    return m_noMatch->isVisible();
}

bool FindField::event(QEvent* event) {
    // F3 is also a key of the window's menu; in the field it finds the next match.
    if (event->type() == QEvent::ShortcutOverride && IsFieldKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void FindField::keyPressEvent(QKeyEvent* event) {
    if (IsFieldKey(*event)) {
        if (event->key() == Qt::Key_Escape)
            Q_EMIT closeWanted();
        else if (event->modifiers() & Qt::ShiftModifier)
            Q_EMIT previousWanted();
        else
            Q_EMIT nextWanted();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    // A key that the field ignores would reach the list and the window's key preview through it.
    if (!GoesToTheList(*event))
        event->accept();
}

void FindField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    m_noMatch->move(width() - m_noMatch->width() - 4, (height() - m_noMatch->height()) / 2);
}
