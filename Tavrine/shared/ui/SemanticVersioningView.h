#pragma once
// The major / minor / patch entry of the milestone name cells. The cells set
// the fields' placeholders, texts and editability, the foot note and the
// delegate themselves; the view passes the raw texts on and checks nothing.

#include <QPointer>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;

namespace tavrine {

// How the milestone name views report what was typed.
class VersionNameDelegate {
 public:
  virtual ~VersionNameDelegate() = default;
  virtual void didProvideCodeName(const std::string& name) = 0;
  virtual void didProvideSemanticVersion(const std::string& major, const std::string& minor,
                                         const std::string& patch) = 0;
};

class SemanticVersioningView : public QWidget {
  Q_OBJECT
 public:
  explicit SemanticVersioningView(QWidget* parent = nullptr);

  QPointer<QLineEdit> majorTextField;
  QPointer<QLineEdit> minorTextField;
  QPointer<QLineEdit> patchTextField;
  QPointer<QLabel> footNote;
  VersionNameDelegate* delegate = nullptr;  // not owned; the cell outlives it

  // Hands the three texts to the delegate (an empty field as an empty text).
  void didProvideVersionInfo();
};

}  // namespace tavrine
