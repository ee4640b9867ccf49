// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The upload window's task list and its run, without a window: frmUploadImages shows what this holds
// and passes its commands here. Every question to the person (dialogs, the clipboard, the beep) goes
// through the state's UiPort.

#include "network/HttpRequest.h"
#include "platform/StopRequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QtGlobal>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class CLinks;
class Destination;
class ProgramState;
class QMimeData;

class UploadTasks : public QObject, public outside::IHTTPRequestCallback {
    Q_OBJECT
public:
    // One line of the list: its five texts and its flags.
    struct Task {
        QString Name;
        QString Size;
        QString MimeType;
        qint32 Flags = 0;
        QString FullName;
    };

    explicit UploadTasks(ProgramState& state);
    ~UploadTasks() override;

    qint32 Count() const { return static_cast<qint32>(tasks_.size()); }
    const Task& At(qint32 row) const { return tasks_.at(row); }
    // -1 when no line is selected.
    qint32 Selected() const { return selected_; }
    void Select(qint32 row);
    // "--", "P-", "-B" or "PB".
    static QString FlagsText(qint32 flags);

    void AddTask(const QString& FullName, const QString& Name, const QString& Size, const QString& MimeType);
    void AddTaskFromFile();
    void AddTaskFromAddress();
    // Empty text pastes the clipboard: the files it lists, else its picture, else its text. True when a
    // task was added.
    bool AddTaskFromText(QString Text);
    // A pasted picture or a picture of the screen, as PNG bytes: written as WritePastedPicture names it
    // and added as a file task. False when it could not be written, which the person is told.
    bool AddPictureTask(const QByteArray& png);
    // Writes a pasted picture's PNG bytes into the temporary folder as "Снимок <date and time>.png" of
    // the moment at, numbered when that name is taken. The file's path; empty when it could not be
    // written, which the person is told.
    static QString WritePastedPicture(ProgramState& state, const QByteArray& png, const QDateTime& at);
    // Files dropped on the list or named on the command line, in their order.
    void AddTaskFiles(const QStringList& paths);
    void RemoveSelectedTask();
    // Toggles bit value 1 (P) or 2 (B) of the selected task.
    void ToggleTaskFlag(qint32 bit);

    // The local files of a drag that carries a list of files; empty for any other drag.
    static QStringList DroppedFiles(const QMimeData& data);

    static QString TaskListPath(const ProgramState& state);
    void LoadTaskList();
    void SaveTaskList();

    // Sends the tasks through the destination of that name, the chosen one when it is empty. A sent task
    // leaves the list; the run stops at the first that fails, unless KeepGoing. When the run added
    // entries, the clipboard gets their lines in the form the settings chose (UploadClipboard). False
    // when no run began: the list is empty, or a run lasts.
    bool RunUpload(const QString& DestinationName = QString());
    // What the last run came to: the entries it added are UploadedLinks from index First on; a failed
    // run (a task that failed, or a stop) keeps the last error the person was shown.
    struct RunResult {
        qint32 First = 0;
        qint32 Added = 0;
        bool Failed = false;
        QString Message;
    };
    RunResult LastRun;
    // Esc or the stop button during a run: the request that runs is aborted, a pause ends, and the run
    // stops.
    void Stop() { Stop_.Request(); }
    // Copies a picture into the cache under the name of its address, and says so in the debug output.
    void CopyLocalImageToBase(const QString& FileName, const QString& URL);
    // The last step of closing the window: the uploaded entries join the link base. False when the base
    // could not be saved; the journal then keeps them for the next start.
    bool MergeUploadedLinks();

    void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64 TotalBytes, bool& Cancel) override;
    void BlockReceived(const QByteArray& Block, const QByteArray& RemoveBlock, qint64 ReceivedBytes,
                       qint64 TotalBytes, bool& Cancel) override;

    QString StatusText() const { return status_; }

    bool Uploading = false;
    std::shared_ptr<CLinks> UploadedLinks;
    // A failed task stays in the list and the run goes on with the next one.
    bool KeepGoing = false;
    // Each accepted entry goes to the upload journal; off where another process owns the base.
    bool KeepJournal = true;

Q_SIGNALS:
    void taskAdded(qint32 row);
    void taskRemoved(qint32 row);
    void taskFlagsChanged(qint32 row);
    void taskSelected(qint32 row);
    void statusChanged(const QString& text);
    // A task of the run is done: entry is the index of its new entry in UploadedLinks, -1 when it failed.
    void taskSent(const QString& FullName, qint32 entry);
    // EnableTaskEditing of the window: false while a run lasts.
    void taskEditingEnabled(bool enabled);

private:
    // An address task: its name is "/" and the address's last part, size and MIME type "--". False when
    // the address is a task already.
    bool AddAddressTask(const QString& address);
    // The row of the task of that address, or of that file under any of its names; -1 for none.
    qint32 ListedTask(const QString& FullName, bool isAddress) const;
    // The listed file tasks by the identity (device, inode) of their files, each with its first row.
    using ListedFiles = std::map<std::pair<quint64, quint64>, qint32>;
    ListedFiles ListFiles() const;
    // While a batch of files is added, the listed files as the batch began and as it added them: a
    // file is looked up once, not compared with every task (a drop of a thousand files would stat
    // them a million times).
    std::optional<ListedFiles> listedFiles_;
    // A task that is in the list already is selected instead of added, and the status says so.
    bool SelectListed(const QString& FullName, bool isAddress);
    bool AddFileTask(const QString& path, bool tellRefusal);
    // One line of the list file.
    bool AddStoredTask(const QString& piece);
    // True when every task went.
    bool SendTasks(Destination& destination);
    void SetStatus(const QString& text);
    // Tells the person of the pictures whose cache copy failed in this run; true when there were any.
    bool TellUncached();
    // Whether a piece of a transfer is shown: at most every ProgressMs, and always the last one.
    bool ShowProgress(qint64 done, qint64 total);
    static constexpr qint64 ProgressMs = 40;

    // The cache copy of an accepted picture. In a run it goes on beside the next upload, on a pool
    // thread of idle priority: on a fast link a copy costs half as much as an upload, and the upload's
    // own work comes first. It is ended before the next copy begins and before the run ends: the run
    // waits for it with the window's events running, and another thread copies what is left.
    struct CopyJob;
    struct CacheCopy {
        QString FileName;
        QString URL;
        QString Target;
        std::shared_ptr<CopyJob> Job;
    };
    void BeginCacheCopy(const QString& FileName, const QString& URL, bool beside);
    void EndCacheCopy();
    CacheCopy copy_;
    QThreadPool copyPool_;
    // The pictures of a run whose cache copy failed, and the errno value of the first failure.
    QStringList uncached_;
    int uncachedError_ = 0;

    ProgramState& state_;
    outside::StopRequest Stop_;
    QList<Task> tasks_;
    qint32 selected_ = -1;
    bool takingStored_ = false; // the list file is being loaded
    QString status_;
    QElapsedTimer shown_; // since the last progress shown
};
