// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "program/Startup.h"
#include "tests/support/UploadFixture.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTest>

namespace skellion::test {

// What the Tarnlow stand-in answers for the n-th picture.
inline QByteArray TarnlowAnswer(int n) {
    return "<links><image_link>http://i.tarnlow.example/" + QByteArray::number(n) +
           ".png</image_link></links>";
}

// The ground of the upload window's tests: that of an upload test, and a folder of the test's own
// pictures among the program's data folders.
class UploadWindowGround : protected UploadGround {
protected:
    QString pictures;

    QString Picture(const QString& name, std::source_location where = std::source_location::current()) {
        return WritePicture(pictures, name, PictureBytes(), where);
    }

    // In initTestCase: the program's data folders and the pictures' folder in them.
    void MakeFolders() {
        QVERIFY(modMain::InitDataLocations(state));
        pictures = QDir(state.DataFolder).filePath(QStringLiteral("mine"));
        QVERIFY(QDir().mkpath(pictures));
    }
};

} // namespace skellion::test
