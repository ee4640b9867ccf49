// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The person in front of a run without a window: every message goes to standard error, a question is
// answered with its safe default (the answer of a closed box), and an input box takes the line typed
// at the terminal when asked to read one, else its default as given.

#include "prompts/UiPort.h"

#include <QString>

namespace outside {

class ConsoleUiPort : public UiPort {
public:
    // readLines: the input box reads its answer from standard input (a terminal that is free for it).
    explicit ConsoleUiPort(bool readLines);

    BoxAnswer MessageBox(const QString& text, BoxStyle style) override;
    bool InputBox(const QString& prompt, QString& value) override;

    // A progress line on standard error, written over by the next one; for a terminal only.
    void Progress(const QString& text);
    // Ends a progress line shown, before other output.
    void EndProgress();

private:
    bool readLines_;
    bool progressShown_ = false;
};

} // namespace outside
