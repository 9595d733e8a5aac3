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
};

class FilePicker {
 public:
  using Result = std::function<void(const std::vector<std::string>& paths)>;  // empty: cancelled
  static void present(QWidget* parent, const FilePickerRequest& request, Result result);
  // While set, present() asks this instead of showing a panel.
  static void setResponder(std::function<std::vector<std::string>(const FilePickerRequest&)> responder);
};

}  // namespace platform::ui
