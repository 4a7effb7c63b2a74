// Errors reach the user in an error box; no exception crosses Qt's event loop. The box is modal
// and returns once it is closed, so a loop that reports one error per file shows the boxes one
// after the other, each over what the files before it left.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace kv::qt {

// Shows `text` with the error icon and an OK button over `parent`, and waits until it is closed.
void ShowErrorBox(QWidget* parent, const QString& caption, const QString& text);
// The message of an exception as the user reads it.
QString ErrorText(const std::exception& error);
// Runs `action`; an error it raises is shown in an error box titled with the application's
// title. Returns whether the action completed.
bool ReportErrors(QWidget* parent, const std::function<void()>& action);

}  // namespace kv::qt
