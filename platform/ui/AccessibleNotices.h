// What the program tells assistive programs beyond Qt's own events: notices
// (a toast, an inline error, a result) announced with an alert or notification
// role and the "showing" event a screen reader speaks them on, and the text
// events of secret fields (passwords) masked before they leave. GUI thread.
#pragma once

#include <QAccessible>

class QWidget;

namespace platform::ui {

enum class NoticeKind {
  information,  // heard as a notification
  problem,      // heard as an alert
};

// Makes `notice` (a label, or a frame of labels) a notice of `kind`: its accessible
// role becomes an alert or notification, named by its text.
void markAsNotice(QWidget* notice, NoticeKind kind = NoticeKind::information);

// Takes the mark away: a label that said a notice and says something else now (a page's
// status line reused) is heard as a plain label again, by its own text.
void unmarkNotice(QWidget* notice);

// Marks `notice` and tells assistive programs that it shows, as they announce an alert
// that appears: for a notice whose text changed while it stood, too. Nothing while hidden.
void announceNotice(QWidget* notice, NoticeKind kind = NoticeKind::information);

// Installs the gate every accessible event passes on its way to the platform: a
// secret field's inserted, removed or replaced text goes out as mask characters ("*",
// as the field's accessible text reads), a field that echoes nothing sends none; a text
// area's removals carry the text they removed, and a line field's undo and redo are told.
// A control is told focused only while it has the keyboard, and one the menu bar gives it
// back to only once the menu's command has left it there.
void guardSecretText();

// Who hears what the gate passes on in place of the platform (null: the platform);
// returns the one before. For listening to what would reach the bus.
QAccessible::UpdateHandler setAccessibleBusListener(QAccessible::UpdateHandler listener);

}  // namespace platform::ui
