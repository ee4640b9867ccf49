// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/CTextBoxHandler.h"

#include "ui/common/WindowSupport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>

// Attaches to one line edit at a time and reacts to its events and text changes. The old box loses
// its filter and connection before the new one gets them, so a replaced box no longer drives this
// object; null just detaches. Focus, mouse and key events then pass through eventFilter, while
// textChanged runs Change.
void CTextBoxHandler::SetTextBox(QLineEdit* box) {
    if (m_textBox) {
        m_textBox->removeEventFilter(this);
        disconnect(m_textBox, nullptr, this, nullptr);
    }
    m_textBox = box;
    if (!box)
        return;
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, &CTextBoxHandler::Change);
}

bool CTextBoxHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_textBox)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_selectOnRelease = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason;
        GotFocus();
        break;
    case QEvent::MouseButtonRelease:
        if (m_selectOnRelease) {
            m_selectOnRelease = false;
            GotFocus();
        }
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // True ends the event here; false lets the box handle the key itself.
        return KeyDown(key->key(), key->modifiers());
    }
    default:
        break;
    }
    return false;
}

void CTextBoxHandler::Change() {
    m_textBox->setCursorPosition(static_cast<int>(m_textBox->text().size()));
    m_textBox->deselect();
}

void CTextBoxHandler::GotFocus() {
    outside::qsHighlightText(m_textBox);
}

bool CTextBoxHandler::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // KeypadModifier is not tested, so arrows that carry it still step.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    auto* list = m_textBox->window()->findChild<QListView*>(QStringLiteral("lstPictures"));
    if (!list || !list->model())
        return false;

    const QModelIndexList selected = list->selectionModel()->selectedRows();
    // Without a selection index is -1: Down goes to row 0, Up is swallowed below.
    const int index = selected.isEmpty() ? -1 : selected.front().row();
    const int count = list->model()->rowCount(list->rootIndex());
    const int target = key == Qt::Key_Up ? index - 1 : index + 1;
    // With 3 rows, Down on row 2 stops (2 >= 2); an empty list stops too (-1 >= -1).
    if ((key == Qt::Key_Up && index <= 0) || (key == Qt::Key_Down && index >= count - 1))
        return true;

    list->setCurrentIndex(list->model()->index(target, 0, list->rootIndex()));
    // Through the list and back, so that the box selects its new text as on any arrival of the focus.
    list->setFocus(Qt::OtherFocusReason);
    // The resulting FocusIn comes back through eventFilter, and its non-mouse reason leaves
    // m_selectOnRelease false.
    m_textBox->setFocus(Qt::OtherFocusReason);
    return false;
}
