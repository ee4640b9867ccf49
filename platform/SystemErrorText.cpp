// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace outside {

// The causes a file operation meets; the rest are named by number.
QString SystemErrorText(int code) {
    switch (code) {
    case 0:
        return {};
    case EPERM:
        return QStringLiteral("Операция не разрешена.");
    case ENOENT:
        return QStringLiteral("Нет такого файла или каталога.");
    case EINTR:
        return QStringLiteral("Операция прервана.");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода: диск или носитель не читается.");
    case ENXIO:
        return QStringLiteral("Нет такого устройства.");
    case E2BIG:
        return QStringLiteral("Слишком длинный список параметров.");
    case EBADF:
        return QStringLiteral("Файл не открыт.");
    case EAGAIN:
        return QStringLiteral("Ресурс временно недоступен.");
    case ENOMEM:
        return QStringLiteral("Не хватает памяти.");
    case EACCES:
        return QStringLiteral("Нет прав доступа.");
    case EFAULT:
        return QStringLiteral("Неверный адрес в памяти.");
    case EBUSY:
        return QStringLiteral("Файл или устройство занято.");
    case EEXIST:
        return QStringLiteral("Файл уже существует.");
    case EXDEV:
        return QStringLiteral("Файл нельзя перенести на другой диск.");
    case ENODEV:
        return QStringLiteral("Нет такого устройства.");
    case ENOTDIR:
        return QStringLiteral("Часть пути не является каталогом.");
    case EISDIR:
        return QStringLiteral("На этом месте каталог, а не файл.");
    case EINVAL:
        return QStringLiteral("Недопустимый параметр.");
    case ENFILE:
        return QStringLiteral("В системе открыто слишком много файлов.");
    case EMFILE:
        return QStringLiteral("Программа открыла слишком много файлов.");
    case ETXTBSY:
        return QStringLiteral("Файл занят.");
    case EFBIG:
        return QStringLiteral("Файл слишком велик.");
    case ENOSPC:
        return QStringLiteral("На диске не осталось места.");
    case ESPIPE:
        return QStringLiteral("Это канал или устройство, а не файл.");
    case EROFS:
        return QStringLiteral("Диск доступен только для чтения.");
    case EMLINK:
        return QStringLiteral("Слишком много ссылок на файл.");
    case EPIPE:
        return QStringLiteral("Канал закрыт.");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя файла.");
    case ENOTEMPTY:
        return QStringLiteral("Каталог не пуст.");
    case ELOOP:
        return QStringLiteral("На месте файла символическая ссылка, или ссылок в пути слишком много.");
    case EOVERFLOW:
        return QStringLiteral("Файл слишком велик для этой операции.");
    case EILSEQ:
        return QStringLiteral("Недопустимые символы в имени.");
    case ENOTSUP:
        return QStringLiteral("Операция не поддерживается этой файловой системой.");
    case ETIMEDOUT:
        return QStringLiteral("Время ожидания истекло.");
    case ESTALE:
        return QStringLiteral("Файл на сетевом диске больше недоступен.");
    case EDQUOT:
        return QStringLiteral("Превышена дисковая квота.");
    case ECANCELED:
        return QStringLiteral("Операция отменена.");
    default:
        return QStringLiteral("Системная ошибка номер %1.").arg(code);
    }
}

QString FileErrorText(QFileDevice::FileError error) {
    switch (error) {
    case QFileDevice::NoError:
        return {};
    case QFileDevice::ReadError:
        return QStringLiteral("Файл не удалось прочитать.");
    case QFileDevice::WriteError:
        return QStringLiteral("Файл не удалось записать.");
    case QFileDevice::FatalError:
        return QStringLiteral("Неустранимая ошибка файловой системы.");
    case QFileDevice::ResourceError:
        return QStringLiteral("Не хватает места или другого ресурса системы.");
    case QFileDevice::OpenError:
        return QStringLiteral("Файл не удалось открыть.");
    case QFileDevice::AbortError:
        return QStringLiteral("Операция прервана.");
    case QFileDevice::TimeOutError:
        return QStringLiteral("Время ожидания истекло.");
    case QFileDevice::RemoveError:
        return QStringLiteral("Файл не удалось удалить.");
    case QFileDevice::RenameError:
        return QStringLiteral("Файл не удалось переименовать.");
    case QFileDevice::PositionError:
        return QStringLiteral("Не удалось перейти к месту в файле.");
    case QFileDevice::ResizeError:
        return QStringLiteral("Не удалось изменить размер файла.");
    case QFileDevice::PermissionsError:
        return QStringLiteral("Не удалось изменить права доступа к файлу.");
    case QFileDevice::CopyError:
        return QStringLiteral("Файл не удалось скопировать.");
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("Неизвестная ошибка файла.");
}

} // namespace outside
