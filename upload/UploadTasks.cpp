// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadTasks.h"

#include "commands/BaseMerge.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "platform/EventWait.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "upload/Destinations.h"
#include "upload/UploadClipboard.h"
#include "upload/UploadJournal.h"
#include "upload/modTarnlowUpload.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QThread>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

constexpr QLatin1StringView ListFileName("Uplods.LST");
QString Succeeded() {
    return QStringLiteral("Загрузка картинок успешно завершена ^_^");
}
QString FailedWithErrors() {
    return QStringLiteral("Загрузка картинок завершена с ошибками");
}
QString AlreadyListed() {
    return QStringLiteral("Уже в списке");
}

// A list file written by the window is a few kilobytes; beyond this it was not, and only its head is
// taken, so that opening the window never stalls on it.
constexpr qint64 MaxListBytes = 1024 * 1024;
// Longer addresses are refused: no host takes them, and the list would carry them around.
constexpr qsizetype MaxAddressLength = 32 * 1024;

bool HasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QString WithFileName(const QString& text, const QString& path) {
    return text + QStringLiteral("\r\n\r\nИмя файла: ") + path;
}

// Two names of one file (a link, a second hard link, another spelling of the path) are the same file:
// the same device and inode. Nothing for a name that does not stat.
std::optional<std::pair<quint64, quint64>> FileIdentity(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair<quint64, quint64>(info.st_dev, info.st_ino);
}

// A step of a cache copy: small enough that a copy taken over from the pool thread waits little for the
// step in progress.
constexpr qint64 CopyStep = 256 * 1024;

// Waits for work while the thread's events run, so that the window keeps painting and takes Esc.
void WaitRunningEvents(const QFuture<void>& work) {
    QFutureWatcher<void> watcher;
    outside::EventWait wait;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&wait] { wait.Finish(); });
    watcher.setFuture(work);
    wait.Run();
}

// The person's port for the length of a run, remembering the last error shown, so that the run's end
// can repeat it where the window is not in sight.
class RunPort : public outside::UiPort {
public:
    explicit RunPort(outside::UiPort& inner)
        : inner_(inner) {}
    QString LastError;

    outside::BoxAnswer MessageBox(const QString& text, outside::BoxStyle style) override {
        if (outside::mb::IconOf(style) == outside::mb::Critical)
            LastError = text;
        return inner_.MessageBox(text, style);
    }
    bool ShowFileDialog(outside::FileDialog& dialog, bool save) override {
        return inner_.ShowFileDialog(dialog, save);
    }
    bool InputBox(const QString& prompt, QString& value) override { return inner_.InputBox(prompt, value); }
    QString ClipboardText() override { return inner_.ClipboardText(); }
    void SetClipboardText(const QString& text) override { inner_.SetClipboardText(text); }
    QStringList ClipboardFiles() override { return inner_.ClipboardFiles(); }
    QByteArray ClipboardPicturePng() override { return inner_.ClipboardPicturePng(); }
    void Beep() override { inner_.Beep(); }

private:
    outside::UiPort& inner_;
};

} // namespace

// The cache copy goes in steps under the mutex: first by the pool thread of idle priority, then, once
// the run waits for it, by a thread of normal priority, so that a copy never waits behind a busy machine
// for a processor that nothing else wants. Unflushed: a cached picture lost to a power loss is fetched
// again.
struct UploadTasks::CopyJob {
    CopyJob(const QString& source, const QString& target)
        : Copy(source, target, modMain::CacheFileMode, outside::Durability::Unflushed) {}
    std::mutex Mutex;
    std::atomic<bool> Hurry{false}; // the run waits: the pool thread leaves the rest
    std::atomic<bool> Done{false};  // the pool thread took the copy to its end
    outside::CacheFileCopy Copy;
};

UploadTasks::UploadTasks(ProgramState& state)
    : UploadedLinks(std::make_shared<CLinks>())
    , state_(state) {
    // At idle priority the copies run only on a processor that nothing else wants, so that the upload
    // beside them and the host's side of the exchange keep a processor each.
    copyPool_.setMaxThreadCount(1);
    copyPool_.setThreadPriority(QThread::IdlePriority);
}
UploadTasks::~UploadTasks() = default;

void UploadTasks::Select(qint32 row) {
    selected_ = row >= 0 && row < Count() ? row : -1;
    Q_EMIT taskSelected(selected_);
}

QString UploadTasks::FlagsText(qint32 flags) {
    QString text;
    text += (flags & modTarnlowUpload::FlagNotPublic) ? QLatin1Char('P') : QLatin1Char('-');
    text += (flags & modTarnlowUpload::FlagNoBar) ? QLatin1Char('B') : QLatin1Char('-');
    return text;
}

void UploadTasks::AddTask(const QString& FullName, const QString& Name, const QString& Size,
                          const QString& MimeType) {
    tasks_.append({Name, Size, MimeType, 0, FullName});
    Q_EMIT taskAdded(Count() - 1);
    Select(Count() - 1);
}

qint32 UploadTasks::ListedTask(const QString& FullName, bool isAddress) const {
    if (isAddress) {
        for (qint32 row = 0; row < Count(); ++row) {
            const Task& task = tasks_.at(row);
            if (task.MimeType == modTarnlowUpload::TransloadMark && task.FullName == FullName)
                return row;
        }
        return -1;
    }
    const auto identity = FileIdentity(FullName);
    if (!identity)
        return -1;
    const auto rowOf = [&identity](const ListedFiles& listed) {
        const auto found = listed.find(*identity);
        return found == listed.end() ? -1 : found->second;
    };
    return listedFiles_ ? rowOf(*listedFiles_) : rowOf(ListFiles());
}

UploadTasks::ListedFiles UploadTasks::ListFiles() const {
    ListedFiles listed;
    for (qint32 row = 0; row < Count(); ++row) {
        const Task& task = tasks_.at(row);
        if (task.MimeType == modTarnlowUpload::TransloadMark)
            continue;
        if (const auto identity = FileIdentity(task.FullName))
            listed.emplace(*identity, row); // the first row of a file that is listed twice
    }
    return listed;
}

bool UploadTasks::SelectListed(const QString& FullName, bool isAddress) {
    if (takingStored_)
        return false;
    const qint32 row = ListedTask(FullName, isAddress);
    if (row < 0)
        return false;
    Select(row);
    SetStatus(AlreadyListed());
    return true;
}

bool UploadTasks::AddAddressTask(const QString& address) {
    if (SelectListed(address, true))
        return false;
    AddTask(address, QLatin1Char('/') + outside::qsGetFileName(address), QStringLiteral("--"),
            QStringLiteral("--"));
    return true;
}

bool UploadTasks::AddFileTask(const QString& path, bool tellRefusal) {
    // The name must survive the list file, and only a regular file is ever opened: a pipe or a device
    // would block the window, a folder cannot be sent.
    QString refusal;
    const QFileInfo info(path);
    if (HasLineBreak(path))
        refusal = QStringLiteral("Имя файла с переводом строки не может попасть в список закачек.");
    else if (!info.exists())
        refusal = QStringLiteral("Файл не найден.");
    else if (!info.isFile())
        refusal = QStringLiteral("Это не файл картинки, а папка или устройство.");
    if (!refusal.isEmpty()) {
        if (tellRefusal)
            state_.Ui().MessageBox(WithFileName(refusal, path), outside::mb::Critical);
        return false;
    }
    if (SelectListed(path, false))
        return false;
    const QString mime = modTarnlowUpload::GetMimeType(path, state_.Ui());
    if (mime.isEmpty())
        return false;
    AddTask(path, outside::qsGetFileName(path),
            outside::qsFormatByteSize(static_cast<double>(outside::qsGetFileSize(path))), mime);
    if (listedFiles_) {
        if (const auto identity = FileIdentity(path))
            listedFiles_->emplace(*identity, Count() - 1);
    }
    return true;
}

void UploadTasks::AddTaskFromFile() {
    outside::FileDialog dialog;
    dialog.Filter = QStringLiteral("Картинки|*.JPG;*.JPEG;*.GIF;*.PNG;*.BMP;*.RLE;*.DIB|Все файлы|*.*");
    dialog.AllowMultiSelect = true;
    if (!dialog.ShowOpen(state_.Ui()))
        return;
    AddTaskFiles(dialog.FileNames);
}

void UploadTasks::AddTaskFromAddress() {
    QString address;
    if (!state_.Ui().InputBox(QStringLiteral("Введите адрес (URL) картинки. Сервер Tarnlow использует этот "
                                             "адрес чтобы скачать картинку и вернуть её новый адрес."),
                              address) ||
        address.isEmpty())
        return;
    if (address.size() > MaxAddressLength) {
        state_.Ui().MessageBox(QStringLiteral("Введённый Вами адрес (URL) слишком длинный."),
                               outside::mb::Critical);
        return;
    }
    if (HasLineBreak(address) || !modMain::IsURL(address)) {
        state_.Ui().MessageBox(QStringLiteral("Введённый Вами тект не является адресом (URL)."),
                               outside::mb::Critical);
        return;
    }
    AddAddressTask(address);
}

bool UploadTasks::AddTaskFromText(QString Text) {
    if (Text.isEmpty()) {
        const QStringList files = state_.Ui().ClipboardFiles();
        if (!files.isEmpty()) {
            const QScopedValueRollback<std::optional<ListedFiles>> batch(listedFiles_, ListFiles());
            bool added = false;
            for (const QString& path : files)
                added = AddFileTask(path, false) || added;
            return added;
        }
        const QByteArray png = state_.Ui().ClipboardPicturePng();
        if (!png.isEmpty())
            return AddPictureTask(png);
        Text = outside::qsTrimEx(state_.Ui().ClipboardText());
    }
    if (Text.isEmpty())
        return false;
    Text = outside::qsTrimEx(Text);
    if (Text.startsWith(QLatin1Char('"')))
        Text.remove(0, 1);
    if (Text.endsWith(QLatin1Char('"')))
        Text.chop(1);
    // What a file manager puts on the clipboard for a copied file.
    if (Text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        const QUrl url(Text);
        if (url.isLocalFile())
            Text = url.toLocalFile();
    }
    if (Text.isEmpty() || HasLineBreak(Text) || Text.size() > MaxAddressLength)
        return false;
    if (modMain::IsURL(Text))
        return AddAddressTask(Text);
    if (!QFileInfo(Text).isFile())
        return false;
    return AddFileTask(Text, false);
}

bool UploadTasks::AddPictureTask(const QByteArray& png) {
    const QString path = WritePastedPicture(state_, png, QDateTime::currentDateTime());
    return !path.isEmpty() && AddFileTask(path, true);
}

QString UploadTasks::WritePastedPicture(ProgramState& state, const QByteArray& png, const QDateTime& at) {
    const QString stem = QStringLiteral("Снимок ") + at.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    for (int number = 1;; ++number) {
        const QString name =
            number == 1 ? stem + QStringLiteral(".png") : stem + QStringLiteral(" (%1).png").arg(number);
        const QString path = outside::qsBuildFileName(state.TempFolder, name);
        const int error = outside::FileServices::WriteNewFile(path, png, 0600);
        if (error == 0)
            return path;
        if (error != EEXIST) {
            outside::ErrorReporter::ShowSystemError(
                state.Ui(), error, outside::mb::Critical,
                QStringLiteral("Не удалось сохранить картинку во временную папку."));
            return QString();
        }
    }
}

bool UploadTasks::AddStoredTask(const QString& piece) {
    // A name comes back as the window wrote it: taken as pasted text, an address typed with a quote or a
    // blank at its end would lose it on every load, and one such as "ab:\"" would be dropped. Only what
    // is neither an address nor an existing file as it stands (a hand-edited line) is taken as pasted.
    if (piece.size() <= MaxAddressLength && modMain::IsURL(piece)) {
        AddAddressTask(piece);
        return true;
    }
    if (QFileInfo(piece).isFile())
        return AddFileTask(piece, false);
    return AddTaskFromText(piece);
}

void UploadTasks::AddTaskFiles(const QStringList& paths) {
    const QScopedValueRollback<std::optional<ListedFiles>> batch(listedFiles_, ListFiles());
    for (const QString& path : paths)
        AddFileTask(path, true);
}

QStringList UploadTasks::DroppedFiles(const QMimeData& data) {
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

void UploadTasks::RemoveSelectedTask() {
    if (selected_ < 0 || selected_ >= Count())
        return;
    const qint32 row = selected_;
    tasks_.removeAt(row);
    listedFiles_.reset(); // its rows are shifted
    selected_ = -1;
    Q_EMIT taskRemoved(row);
    if (Count() > 0)
        Select(std::min(row, Count() - 1));
}

void UploadTasks::ToggleTaskFlag(qint32 bit) {
    if (selected_ < 0 || selected_ >= Count())
        return;
    tasks_[selected_].Flags ^= bit;
    Q_EMIT taskFlagsChanged(selected_);
}

QString UploadTasks::TaskListPath(const ProgramState& state) {
    return outside::qsBuildFileName(state.DataFolder, ListFileName);
}

void UploadTasks::LoadTaskList() {
    const QString path = TaskListPath(state_);
    if (!QFileInfo::exists(path))
        return;
    QString error;
    QString text = outside::FileServices::LoadTextFile(path, error, MaxListBytes);
    if (!error.isEmpty())
        outside::ErrorReporter::ShowError(state_.Ui(), error, outside::mb::Critical,
                                          QStringLiteral("Не удалось загрузить список закачек."));
    QStringList pieces = text.split(QStringLiteral("\r\n"));
    // The list file is taken as it was written, a name twice included.
    const QScopedValueRollback storedOnly(takingStored_, true);
    // The head of an outsized file ends inside a line.
    if (QFileInfo(path).size() > MaxListBytes)
        pieces.removeLast();
    for (QString& piece : pieces) {
        while (!piece.isEmpty() && (piece.front() == QLatin1Char('\r') || piece.front() == QLatin1Char('\n')))
            piece.remove(0, 1);
        piece = outside::qsTrimCRLF(piece);
        // An empty line (only an edited file has one) would paste the clipboard. Any other character
        // but a line break may stand in a name (a tab, for one), and comes back; a NUL stands in none.
        if (piece.isEmpty() || HasLineBreak(piece) || piece.contains(QChar(0)))
            continue;
        AddStoredTask(piece);
    }
}

void UploadTasks::SaveTaskList() {
    QStringList names;
    names.reserve(tasks_.size());
    for (const Task& task : std::as_const(tasks_))
        names << task.FullName;
    QString error;
    if (!outside::FileServices::SaveTextFile(TaskListPath(state_), names.join(QStringLiteral("\r\n")), error))
        outside::ErrorReporter::ShowError(state_.Ui(), error, outside::mb::Critical,
                                          QStringLiteral("Не удалось сохранить список закачек."));
}

void UploadTasks::SetStatus(const QString& text) {
    status_ = text;
    Q_EMIT statusChanged(text);
}

bool UploadTasks::RunUpload(const QString& DestinationName) {
    if (tasks_.isEmpty() || Uploading)
        return false;
    // A stop that came after an earlier run ended is no stop of this one.
    Stop_.Clear();
    uncached_.clear();
    Q_EMIT taskEditingEnabled(false);
    Uploading = true;
    LastRun = {UploadedLinks->Count(), 0, false, QString()};
    RunPort port(state_.Ui());
    outside::UiPort* const person = state_.SetUi(&port);
    outside::Result opened;
    const std::unique_ptr<Destination> destination = Destinations::Open(
        state_, DestinationName.isEmpty() ? Destinations::Chosen(state_) : DestinationName, opened);
    if (!destination)
        outside::ErrorReporter::Show(state_.Ui(), opened, outside::mb::Critical);
    if (destination && destination->BeginRun(state_)) {
        LastRun.Failed = !SendTasks(*destination);
    } else {
        LastRun.Failed = true;
        SetStatus(FailedWithErrors());
    }
    EndCacheCopy();
    if (TellUncached())
        LastRun.Failed = true;
    state_.SetUi(person);
    LastRun.Added = UploadedLinks->Count() - LastRun.First;
    LastRun.Message = port.LastError;
    const QString copied = UploadClipboard::Text(*UploadedLinks, LastRun.First, state_.CopyAfterUpload);
    if (!copied.isEmpty())
        state_.Ui().SetClipboardText(copied);
    Q_EMIT taskEditingEnabled(true);
    Uploading = false;
    return true;
}

// A picture that the host took keeps its entry, as the host has it, when its cache copy failed; the
// run then ends with errors, and the person learns which pictures are not in the cache.
bool UploadTasks::TellUncached() {
    if (uncached_.isEmpty())
        return false;
    const QString text =
        uncached_.size() == 1
            ? WithFileName(QStringLiteral("Картинка закачана на сервер, но её копию не удалось сохранить в "
                                          "кэше. Ссылка на неё попадёт в базу."),
                           uncached_.constFirst())
            : QStringLiteral("Картинки закачаны на сервер, но их копии не удалось сохранить в кэше. Ссылки "
                             "на них попадут в базу.\r\n\r\nИмена файлов:\r\n") +
                  uncached_.join(QStringLiteral("\r\n"));
    outside::ErrorReporter::ShowSystemError(state_.Ui(), uncachedError_, outside::mb::Critical, text);
    uncached_.clear();
    return true;
}

bool UploadTasks::SendTasks(Destination& destination) {
    qint32 row = 0;
    bool failed = false;
    for (;;) {
        if (row >= Count()) {
            EndCacheCopy();
            if (TellUncached())
                failed = true;
            if (failed) {
                SetStatus(FailedWithErrors());
            } else {
                SetStatus(Succeeded());
                state_.Ui().Beep();
            }
            return !failed;
        }
        Select(row);
        const Task task = tasks_.at(row);
        bool sent = false;
        const qint32 before = UploadedLinks->Count();
        if (task.MimeType != modTarnlowUpload::TransloadMark &&
            (!QFileInfo(task.FullName).isFile() || QFileInfo(task.FullName).size() == 0)) {
            state_.Ui().MessageBox(
                WithFileName(QStringLiteral("Файл картинки пропал или пуст."), task.FullName),
                outside::mb::Critical);
        } else {
            sent = destination.Send(state_, *this, task.FullName, task.MimeType, task.Flags, *UploadedLinks,
                                    &Stop_);
        }
        if (!sent) {
            Q_EMIT taskSent(task.FullName, -1);
            failed = true;
            if (!KeepGoing || Stop_.IsRequested()) {
                SetStatus(FailedWithErrors());
                return false;
            }
            ++row;
            continue;
        }
        if (UploadedLinks->Count() > before) {
            if (KeepJournal)
                UploadJournal::Record(state_, *UploadedLinks, before);
            BeginCacheCopy(task.FullName, UploadedLinks->Item(UploadedLinks->Count() - 1)->image_link, true);
        }
        tasks_.removeAt(row);
        selected_ = -1;
        Q_EMIT taskRemoved(row);
        Q_EMIT taskSent(task.FullName, UploadedLinks->Count() > before ? UploadedLinks->Count() - 1 : -1);
    }
}

bool UploadTasks::ShowProgress(qint64 done, qint64 total) {
    // A piece of the transfer is tens of kilobytes: on a fast link a status line per piece costs more
    // than the transfer. The last piece is always shown.
    if (shown_.isValid() && !shown_.hasExpired(ProgressMs) && done < total)
        return false;
    shown_.start();
    return true;
}

void UploadTasks::BlockSent(const QByteArray&, qint64 SentBytes, qint64 TotalBytes, bool&) {
    if (ShowProgress(SentBytes, TotalBytes))
        SetStatus(QStringLiteral(" Отправлено: ") +
                  outside::qsFormatByteSize(static_cast<double>(SentBytes)) + QStringLiteral(" / ") +
                  outside::qsFormatByteSize(static_cast<double>(TotalBytes)));
}

void UploadTasks::BlockReceived(const QByteArray&, const QByteArray&, qint64 ReceivedBytes, qint64 TotalBytes,
                                bool&) {
    if (ShowProgress(ReceivedBytes, TotalBytes))
        SetStatus(QStringLiteral("Получено: ") +
                  outside::qsFormatByteSize(static_cast<double>(ReceivedBytes)) + QStringLiteral(" / ") +
                  outside::qsFormatByteSize(static_cast<double>(TotalBytes)));
}

void UploadTasks::CopyLocalImageToBase(const QString& FileName, const QString& URL) {
    BeginCacheCopy(FileName, URL, false);
    EndCacheCopy();
}

void UploadTasks::BeginCacheCopy(const QString& FileName, const QString& URL, bool beside) {
    EndCacheCopy();
    const QString target = state_.PictureCachePath(URL);
    const QFileInfo old(target);
    if (old.exists() && !old.isSymLink())
        QFile::setPermissions(target, old.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    copy_.FileName = FileName;
    copy_.URL = URL;
    copy_.Target = target;
    auto job = std::make_shared<CopyJob>(FileName, target);
    copy_.Job = job;
    if (!beside)
        return; // EndCacheCopy copies it all
    copyPool_.start([job] {
        for (;;) {
            const std::lock_guard<std::mutex> lock(job->Mutex);
            if (job->Hurry)
                break;
            if (!job->Copy.Step(CopyStep)) {
                job->Done = true;
                break;
            }
        }
    });
}

void UploadTasks::EndCacheCopy() {
    // Taken first: the events that run while the copy is waited for may begin another one.
    const CacheCopy ended = std::exchange(copy_, CacheCopy());
    if (!ended.Job)
        return;
    ended.Job->Hurry = true;
    int result = 0;
    if (ended.Job->Done) {
        result = ended.Job->Copy.Result();
    } else {
        const QFuture<int> rest = QtConcurrent::run([job = ended.Job] {
            const std::lock_guard<std::mutex> lock(job->Mutex);
            while (job->Copy.Step(CopyStep)) {
            }
            return job->Copy.Result();
        });
        WaitRunningEvents(QFuture<void>(rest));
        result = rest.result();
    }
    // The full name of an address task is no file: it has nothing to copy.
    if (result != 0 && QFileInfo(ended.FileName).isFile()) {
        if (uncached_.isEmpty())
            uncachedError_ = result;
        uncached_ << ended.FileName;
    }
    const int rc = result == 0 ? 1 : 0;
    outside::qsDebugPrint(QStringLiteral("frmUploadImages::CopyLocalImageToBase() ==>"));
    outside::qsDebugPrint(QStringLiteral("   FileName:       ") + ended.FileName);
    outside::qsDebugPrint(QStringLiteral("   URL:            ") + ended.URL);
    outside::qsDebugPrint(QStringLiteral("   TargetFileName: ") + ended.Target);
    outside::qsDebugPrint(QStringLiteral("   RC:             ") + QString::number(rc));
}

bool UploadTasks::MergeUploadedLinks() {
    bool saved = true;
    if (UploadedLinks->Count() > 0 && state_.BaseLinks) {
        UploadedLinks->SetCurrentLocation();
        // Until the base is on disk the journal keeps the entries for the next start.
        saved = BaseMerge::Merge(state_, *UploadedLinks, QString()).Saved;
        if (saved)
            UploadJournal::Remove(state_);
    }
    UploadedLinks = std::make_shared<CLinks>();
    return saved;
}
