#pragma once
// Pieces several row families build their layout from, and the two text conversions
// they share. GUI thread.

#include <QString>
#include <string>

class QWidget;

namespace tavrine {

class TavrineButton;

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string str(const QString& s) { return s.toStdString(); }

// A one-pixel line in the separator colour.
QWidget* makeSeparatorLine(QWidget* parent);
// The round info button of headers and rows, 28 points scaled.
TavrineButton* makeInfoButton(QWidget* parent);
// Names an info button after what it informs about, so a row of them reads apart.
void nameInfoButton(QWidget* button, const std::string& subject);

}  // namespace tavrine
