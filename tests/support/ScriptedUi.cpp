// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedUi.h"

namespace skellion::test {

ScriptedUi::ScriptedUi(ProgramState& state)
    : state_(state)
    , before_(state.SetUi(this)) {}
ScriptedUi::~ScriptedUi() {
    state_.SetUi(before_);
}

outside::BoxAnswer ScriptedUi::MessageBox(const QString& text, outside::BoxStyle style) {
    boxes.append({text, style});
    if (onBox)
        onBox(boxes.constLast());
    return answers.isEmpty() ? outside::mb::ClosedAnswer(style) : answers.takeFirst();
}

bool ScriptedUi::ShowFileDialog(outside::FileDialog& dialog, bool save) {
    dialogs.append({dialog.Filter, dialog.InitialFileName, save, dialog.AllowMultiSelect});
    QStringList names;
    if (dialog.AllowMultiSelect && !fileLists.isEmpty())
        names = fileLists.takeFirst();
    else if (!fileNames.isEmpty())
        names = QStringList{fileNames.takeFirst()};
    if (names.isEmpty() || names.constFirst().isEmpty())
        return false;
    dialog.FileNames = names;
    dialog.FileName = names.constFirst();
    return true;
}

bool ScriptedUi::InputBox(const QString& prompt, QString& value) {
    prompts.append(prompt);
    if (inputs.isEmpty())
        return false;
    // Unlike a file name, an empty text here counts as confirmed input.
    value = inputs.takeFirst();
    return true;
}

QString ScriptedUi::ClipboardText() {
    return clipboard;
}
void ScriptedUi::SetClipboardText(const QString& text) {
    clipboard = text;
}
QStringList ScriptedUi::ClipboardFiles() {
    return clipboardFiles;
}
QByteArray ScriptedUi::ClipboardPicturePng() {
    return clipboardPicture;
}
void ScriptedUi::Beep() {
    ++beeps;
}

QStringList ScriptedUi::Texts() const {
    QStringList texts;
    for (const Box& box : boxes)
        texts << box.text;
    return texts;
}

} // namespace skellion::test
