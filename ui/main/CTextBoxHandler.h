// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>

// The behaviour of one code box of the main window: a new text leaves the caret at its end, the whole
// text is selected whenever the box gets the focus (so one copy takes the complete code), and Up and
// Down step through the window's picture list without leaving the box.
//
// The list is the member lstPictures of the window that holds the box; a box on a window without
// such a list only gets the first two.
class CTextBoxHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QLineEdit* TextBox() const { return m_textBox; }
    void SetTextBox(QLineEdit* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Change();
    void GotFocus();
    // True when the key is swallowed.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);

    QPointer<QLineEdit> m_textBox;
    // A click that gives the focus places the caret after the focus arrived; the whole text is
    // selected again when that click ends.
    bool m_selectOnRelease = false;
};
