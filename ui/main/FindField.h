// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QLabel;

// The find field over the picture list. Enter and F3 ask for the next match, with Shift the previous
// one; Esc asks to close. The arrow and page keys go on to the list; no other key reaches the window's
// key preview.
class FindField : public QLineEdit {
    Q_OBJECT
public:
    explicit FindField(QWidget* parent = nullptr);

    // Shows "нет совпадений" inside the field, or hides it.
    void ShowNoMatch(bool none);
    bool NoMatchShown() const;

Q_SIGNALS:
    void nextWanted();
    void previousWanted();
    void closeWanted();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_noMatch;
};
