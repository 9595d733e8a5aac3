// Open and save panels, answering through a callback (never blocking the caller). Tests
// and headless runs install a responder that answers in place of the panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

struct FilePickerRequest {
  enum class Mode { openFiles, openFolder, save };
  Mode mode = Mode::openFiles;
  std::string title;
  std::vector<std::string> allowedExtensions;  // without dots; empty allows all
  bool allowsMultiple = false;
  std::string suggestedName;  // save
  // Names the allowed extensions in the panel's list of types, which then also
  // offers all files.
  std::string typeName;
  // Where the panel opens: this folder, or the nearest one above it that exists; the panel's
  // own choice when empty.
  std::string startFolder;
};

class FilePicker {
 public:
  using Result = std::function<void(const std::vector<std::string>& paths)>;  // empty: cancelled
  static void present(QWidget* parent, const FilePickerRequest& request, Result result);
  // The same panel, waited for: for the screens that go on with the answer in hand.
  static std::vector<std::string> choose(QWidget* parent, const FilePickerRequest& request);
  // While set, present() and choose() ask this instead of showing a panel.
  static void setResponder(std::function<std::vector<std::string>(const FilePickerRequest&)> responder);
};

}  // namespace platform::ui
