// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an operation of the core came to: done, or the Russian text of what went wrong with, where one
// is known, a Russian description of the cause (the system's, SystemErrorText, or the network's). The core
// never shows it; the command that started the operation shows it to the person (ErrorReporter::Show) or
// passes it on.

#include <QString>

#include <utility>

namespace outside {

class Result {
public:
    // Done.
    Result() = default;

    static Result Failure(QString text, QString detail = {}) {
        Result result;
        result.failed_ = true;
        result.text_ = std::move(text);
        result.detail_ = std::move(detail);
        return result;
    }
    // detail from an errno value, in Russian; 0 gives none.
    static Result SystemFailure(QString text, int code);

    bool Ok() const { return !failed_; }
    explicit operator bool() const { return Ok(); }
    // The message of the operation that failed, as the person reads it; empty when done.
    const QString& Text() const { return text_; }
    // The cause, in Russian; often empty.
    const QString& Detail() const { return detail_; }

private:
    bool failed_ = false;
    QString text_;
    QString detail_;
};

} // namespace outside
