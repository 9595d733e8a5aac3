/*
 * Puts text on the desktop clipboard and reads it back, converting between std::string and QString
 * as UTF-8.
 */
#include "platform/ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform::ui {

void Pasteboard::setString(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<std::string> Pasteboard::string() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return data->text().toStdString();
}

// Fetches and converts the whole text, so it costs as much as string().
bool Pasteboard::hasString() { return string().has_value(); }

}  // namespace platform::ui
