// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemErrorText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace outside {

namespace {

struct Description {
    int code;
    const char* text;
};

// The causes a file operation meets; the rest are named by number.
constexpr std::array SystemErrors{
    Description{EPERM, "Операция не разрешена."},
    Description{ENOENT, "Нет такого файла или каталога."},
    Description{EINTR, "Операция прервана."},
    Description{EIO, "Ошибка ввода-вывода: диск или носитель не читается."},
    Description{ENXIO, "Нет такого устройства."},
    Description{E2BIG, "Слишком длинный список параметров."},
    Description{EBADF, "Файл не открыт."},
    Description{EAGAIN, "Ресурс временно недоступен."},
    Description{ENOMEM, "Не хватает памяти."},
    Description{EACCES, "Нет прав доступа."},
    Description{EFAULT, "Неверный адрес в памяти."},
    Description{EBUSY, "Файл или устройство занято."},
    Description{EEXIST, "Файл уже существует."},
    Description{EXDEV, "Файл нельзя перенести на другой диск."},
    Description{ENODEV, "Нет такого устройства."},
    Description{ENOTDIR, "Часть пути не является каталогом."},
    Description{EISDIR, "На этом месте каталог, а не файл."},
    Description{EINVAL, "Недопустимый параметр."},
    Description{ENFILE, "В системе открыто слишком много файлов."},
    Description{EMFILE, "Программа открыла слишком много файлов."},
    Description{ETXTBSY, "Файл занят."},
    Description{EFBIG, "Файл слишком велик."},
    Description{ENOSPC, "На диске не осталось места."},
    Description{ESPIPE, "Это канал или устройство, а не файл."},
    Description{EROFS, "Диск доступен только для чтения."},
    Description{EMLINK, "Слишком много ссылок на файл."},
    Description{EPIPE, "Канал закрыт."},
    Description{ENAMETOOLONG, "Слишком длинное имя файла."},
    Description{ENOTEMPTY, "Каталог не пуст."},
    Description{ELOOP, "На месте файла символическая ссылка, или ссылок в пути слишком много."},
    Description{EOVERFLOW, "Файл слишком велик для этой операции."},
    Description{EILSEQ, "Недопустимые символы в имени."},
    Description{ENOTSUP, "Операция не поддерживается этой файловой системой."},
    Description{ETIMEDOUT, "Время ожидания истекло."},
    Description{ESTALE, "Файл на сетевом диске больше недоступен."},
    Description{EDQUOT, "Превышена дисковая квота."},
    Description{ECANCELED, "Операция отменена."},
};

constexpr std::array FileErrors{
    std::pair{QFileDevice::ReadError, "Файл не удалось прочитать."},
    std::pair{QFileDevice::WriteError, "Файл не удалось записать."},
    std::pair{QFileDevice::FatalError, "Неустранимая ошибка файловой системы."},
    std::pair{QFileDevice::ResourceError, "Не хватает места или другого ресурса системы."},
    std::pair{QFileDevice::OpenError, "Файл не удалось открыть."},
    std::pair{QFileDevice::AbortError, "Операция прервана."},
    std::pair{QFileDevice::TimeOutError, "Время ожидания истекло."},
    std::pair{QFileDevice::UnspecifiedError, "Неизвестная ошибка файла."},
    std::pair{QFileDevice::RemoveError, "Файл не удалось удалить."},
    std::pair{QFileDevice::RenameError, "Файл не удалось переименовать."},
    std::pair{QFileDevice::PositionError, "Не удалось перейти к месту в файле."},
    std::pair{QFileDevice::ResizeError, "Не удалось изменить размер файла."},
    std::pair{QFileDevice::PermissionsError, "Не удалось изменить права доступа к файлу."},
    std::pair{QFileDevice::CopyError, "Файл не удалось скопировать."},
};

} // namespace

QString SystemErrorText(int code) {
    if (code == 0)
        return {};
    const auto found = std::find_if(SystemErrors.begin(), SystemErrors.end(),
                                    [code](const Description& known) { return known.code == code; });
    if (found == SystemErrors.end())
        return QStringLiteral("Системная ошибка номер %1.").arg(code);
    return QString::fromUtf8(found->text);
}

QString FileErrorText(QFileDevice::FileError error) {
    if (error == QFileDevice::NoError)
        return {};
    const auto found = std::find_if(FileErrors.begin(), FileErrors.end(),
                                    [error](const auto& known) { return known.first == error; });
    return QString::fromUtf8(found == FileErrors.end() ? "Неизвестная ошибка файла." : found->second);
}

} // namespace outside
