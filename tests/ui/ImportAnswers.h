// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The person before the import of a custom uploader file: sample files, and the answer to the import
// dialog that the program shows modally.

#include "ui/settings/UploaderImport.h"

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>

namespace skellion::test {

// A custom uploader file as hosts publish them: an API key in a header, a form field of its own.
inline QByteArray SampleUploader(const QString& name) {
    return "{\n  \"Version\": \"15.0.0\",\n  \"Name\": \"" + name.toUtf8() +
           "\",\n  \"DestinationType\": \"ImageUploader\",\n  \"RequestMethod\": \"POST\",\n"
           "  \"RequestURL\": \"https://img.example/api/upload\",\n"
           "  \"Headers\": { \"Authorization\": \"Bearer k3y-0f-4nna\" },\n"
           "  \"Body\": \"MultipartFormData\",\n  \"Arguments\": { \"album\": \"cats\" },\n"
           "  \"FileFormName\": \"file\",\n  \"URL\": \"{json:url}\",\n"
           "  \"DeletionURL\": \"{json:deletion_url}\"\n}\n";
}

// Answers the next import dialog once it is shown, for as long as it lives: answer gets the dialog and
// clicks or closes it.
class ImportAnswer : public QObject {
public:
    explicit ImportAnswer(std::function<void(UploaderImportDialog&)> answer)
        : answer_(std::move(answer)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start(1);
    }
    // Whether a dialog was shown and answered.
    bool Shown() const { return shown_; }

private:
    void Look() {
        auto* dialog = qobject_cast<UploaderImportDialog*>(QApplication::activeModalWidget());
        if (!dialog || shown_)
            return;
        shown_ = true;
        timer_.stop();
        answer_(*dialog);
    }

    std::function<void(UploaderImportDialog&)> answer_;
    QTimer timer_;
    bool shown_ = false;
};

} // namespace skellion::test
