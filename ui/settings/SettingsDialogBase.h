// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// What the two settings dialogs share: a fixed frame without a window icon, centred, Tahoma 9 pt, the
// desktop's background with the decorative shape shpBack on it, the buttons "Ok" (Enter) and "Отмена"
// (Esc) at the bottom right, and text boxes whose whole text is selected when they get the focus.
class SettingsDialogBase : public QDialog {
    Q_OBJECT
public:
    QWidget* shpBack;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

protected:
    // clientSize and buttonsTop in pixels.
    SettingsDialogBase(const QString& caption, QSize clientSize, int buttonsTop, QWidget* parent);

    // Centres the dialog and clears its icon.
    void Form_Load();
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void SelectOnFocus(QLineEdit* box);

    virtual void cmdOk_Click() = 0;
    void cmdCancel_Click();
};
