// The desktop's conventions for every window of the program, installed once on
// the application: Return presses the focused button (check boxes, radio
// buttons and buttons marked with kLeavesReturnToForm leave it to the form), controls that show no name of their own get
// one for screen readers (a button its tooltip, a check box the label beside it,
// a text field its placeholder or the label before it, a field's clear button
// "Clear"), the cells of a collection are list items of a list, and keys typed as a
// screen changes, before its first control has the focus, wait for it. GUI thread.
#pragma once

class QString;
class QWidget;

namespace platform::ui {

// A button property: true on a choice among others (a segment), which Space chooses and on
// which Return goes on to the form, as on a radio button.
inline constexpr const char* kLeavesReturnToForm = "leavesReturnToForm";

void installKeyboardConventions();

// The name a screen reader would hear for `widget` when it has none of its own
// (empty when nothing names it). For tests and for the installer.
QString derivedAccessibleName(const QWidget* widget);

}  // namespace platform::ui
