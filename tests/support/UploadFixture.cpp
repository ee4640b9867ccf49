// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/UploadFixture.h"

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestFiles.h"

#include <QDir>

namespace skellion::test {

QString WritePicture(const QString& folder, const QString& name, const QByteArray& bytes,
                     std::source_location where) {
    const QString path = QDir(folder).filePath(name);
    WriteFile(path, bytes, where);
    return path;
}

bool UploadGround::StartUploadGround() {
    state.BaseLinks = std::make_shared<CLinks>();
    state.RequestTimeout = 5000;
    host = std::make_unique<HostStandIn>();
    if (!host->Listen())
        return false;
    outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                                          host->HostName());
    ui = std::make_unique<ScriptedUi>(state);
    return true;
}

void UploadGround::EndUploadGround() {
    ui.reset();
    host.reset();
}

} // namespace skellion::test
