// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Result.h"
#include "platform/SystemErrorText.h"
#include "tests/support/TestMain.h"

#include <cerrno>
#include <cstring>

namespace {

bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QChar(0x0410) && c <= QChar(0x044F); });
}

} // namespace

class tst_SystemErrorText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fileCauses_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("a folder where a file should be") << EISDIR << "На этом месте каталог, а не файл.";
        QTest::newRow("no such file") << ENOENT << "Нет такого файла или каталога.";
        QTest::newRow("no permission") << EACCES << "Нет прав доступа.";
        QTest::newRow("disk full") << ENOSPC << "На диске не осталось места.";
        QTest::newRow("quota") << EDQUOT << "Превышена дисковая квота.";
        QTest::newRow("read-only disk") << EROFS << "Диск доступен только для чтения.";
        QTest::newRow("file too large") << EFBIG << "Файл слишком велик.";
        QTest::newRow("a link where none is followed") << ELOOP
                                                       << "На месте файла символическая ссылка, или ссылок в "
                                                          "пути слишком много.";
        QTest::newRow("a file in the path") << ENOTDIR << "Часть пути не является каталогом.";
        QTest::newRow("name too long") << ENAMETOOLONG << "Слишком длинное имя файла.";
        QTest::newRow("medium fails") << EIO << "Ошибка ввода-вывода: диск или носитель не читается.";
        QTest::newRow("none") << 0 << "";
        QTest::newRow("a code nobody knows") << 100000 << "Системная ошибка номер 100000.";
    }

    void fileCauses() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(outside::SystemErrorText(code), text);
        QCOMPARE(outside::Result::SystemFailure(QStringLiteral("Не удалось."), code).Detail(), text);
    }

    // However the system words a cause, the person reads Russian.
    void everyCodeSpeaksRussian() {
        for (int code = 1; code < 134; ++code) {
            const QString text = outside::SystemErrorText(code);
            QVERIFY2(HasCyrillic(text) && text != QString::fromLocal8Bit(std::strerror(code)),
                     qPrintable(QString::number(code)));
        }
    }

    void qtFileErrors_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("read") << int(QFileDevice::ReadError) << "Файл не удалось прочитать.";
        QTest::newRow("write") << int(QFileDevice::WriteError) << "Файл не удалось записать.";
        QTest::newRow("resource") << int(QFileDevice::ResourceError)
                                  << "Не хватает места или другого ресурса системы.";
        QTest::newRow("none") << int(QFileDevice::NoError) << "";
    }

    void qtFileErrors() {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(outside::FileErrorText(static_cast<QFileDevice::FileError>(error)), text);
    }

    void everyQtFileErrorSpeaksRussian() {
        for (int error = QFileDevice::ReadError; error <= QFileDevice::CopyError; ++error)
            QVERIFY(HasCyrillic(outside::FileErrorText(static_cast<QFileDevice::FileError>(error))));
    }
};

SKELLION_TEST_MAIN(tst_SystemErrorText)
#include "tst_SystemErrorText.moc"
