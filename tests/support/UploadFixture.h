// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "state/ProgramState.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <source_location>

namespace skellion::test {

// The bytes of a file that passes for a PNG picture wherever only its start is read.
inline QByteArray PictureBytes() {
    return QByteArray("\x89PNG\r\n\x1a\n-picture-");
}

// Writes a picture of bytes named name into folder, failing the test at the caller's line as WriteFile
// does; the picture's path.
QString WritePicture(const QString& folder, const QString& name, const QByteArray& bytes = PictureBytes(),
                     std::source_location where = std::source_location::current());

// The ground of an upload test, for its test class to inherit after QObject: the program's state, a
// host stand-in that Tarnlow's uploads go to and a scripted person, both new for every test.
class UploadGround {
protected:
    ProgramState state;
    std::unique_ptr<HostStandIn> host;
    std::unique_ptr<ScriptedUi> ui;

    // In init: an empty base, five seconds for a request, a new stand-in listening, Tarnlow's settings
    // pointing at it, and a new person. False when the stand-in cannot listen.
    bool StartUploadGround();
    // In cleanup: the person, then the stand-in.
    void EndUploadGround();
};

} // namespace skellion::test
