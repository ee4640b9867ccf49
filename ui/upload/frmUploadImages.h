// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/upload/ScreenCapture.h"
#include "upload/UploadTasks.h"

#include <QDialog>

#include <array>

class QAction;
class QComboBox;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;

// The upload window: the task list, its toolbar and status bar. Modal and made afresh for each use;
// the list and the run are UploadTasks', the window shows them and passes its commands on.
class ProgramState;

class frmUploadImages : public QDialog {
    Q_OBJECT
public:
    explicit frmUploadImages(ProgramState& state, QWidget* parent = nullptr);
    ~frmUploadImages() override;

    enum Column { ColName, ColSize, ColMime, ColFlags, ColFullName };

    void AddTaskFromFile() { Tasks.AddTaskFromFile(); }
    void AddTaskFromAddress() { Tasks.AddTaskFromAddress(); }
    void AddTaskFromText(const QString& Text) { Tasks.AddTaskFromText(Text); }
    // "Снимок экрана...": the picture joins the list when it has been taken.
    void AddTaskFromScreen();
    void RemoveSelectedTask() { Tasks.RemoveSelectedTask(); }
    // A run that ends while another window is active tells of its end on the desktop.
    void RunUpload();
    // Pictures dropped on the list or named on the command line.
    void AddTaskFiles(const QStringList& paths) { Tasks.AddTaskFiles(paths); }
    // Custom uploader files dropped on the list or named on the command line: each is imported after
    // asking, and the last one added becomes the chosen destination.
    void ImportUploaders(const QStringList& paths);
    // Fills the destination selector anew, the chosen destination selected.
    void ShowDestinations();
    // The selected line's flags text, rebuilt from the integer its "Флаги" cell carries.
    void ShowTaskFlags();
    void EnableTaskEditing(bool enabled);

    UploadTasks Tasks;

    QToolBar* tbMain;
    // The buttons by position, counted from 1 (index 0 unused); button 3 is the separator.
    std::array<QAction*, 6> tbButtons{};
    // "Снимок экрана", between the second button and the separator.
    QAction* tbScreen;
    QMenu* mnuAdd;
    // FILE, LINK, CLIPBOARD, SCREEN.
    std::array<QAction*, 4> mnuAddItems{};
    // Where the run sends: Tarnlow, then the custom uploaders; the choice is remembered. F4 opens it.
    QComboBox* cboDestination;
    ScreenCapture Capture;
    QTreeWidget* lvTasks;
    QStatusBar* sbMain;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void SetupTaskColumns();
    void SetupToolbar();
    void SaveTaskColumns();
    void ConnectTasks();
    void SetupDestinations();
    // The window's title and the upload button's description name the chosen destination.
    void ShowDestination();
    // Dropped files: the custom uploader files are imported, the rest become tasks.
    void TakeDroppedFiles(const QStringList& files);
    // The window-level key preview; true when the key was the window's.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers, bool onList);

    ProgramState& state_;
    bool closed_ = false;
};
