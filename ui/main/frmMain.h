#pragma once

#include "settings/ListPosition.h"

#include <QMainWindow>

class QCloseEvent;
class QListView;

// The program's main window; closing it saves the settings, the list position and the link base.
class frmMain : public QMainWindow, public ListPosition {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);

    QListView* lstPictures;

    qint32 ListCount() const override;
    qint32 ListIndex() const override;
    qint32 TopIndex() const override;
    void SelectLine(qint32 line) override;
    void ScrollToTop(qint32 line) override;

protected:
    void closeEvent(QCloseEvent* event) override;
};
