#pragma once
// The values the support screens pass around: a thread with the state of its
// list row, a new thread with its first message, the sections of the three
// screens, and a message with how its row looks. No Qt.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/ui_kit/forms/FormSections.h"

namespace tavrine {

// The one section of the thread list; rows 95 points high, scaled.
enum class ThreadsSection : int { threads = 0 };
std::optional<ThreadsSection> threadsSectionFromRaw(int raw);
template <>
struct ViewSectionTraits<ThreadsSection> {
  static constexpr int primarySelectableSection = 0;
  static constexpr int secondarySelectableSection = -1;
  static constexpr std::array<ThreadsSection, 1> allCases() { return {ThreadsSection::threads}; }
  static constexpr int sectionIndex(ThreadsSection) { return 0; }
  static platform::ui::SectionLayout layout(ThreadsSection);
};

// The create-thread form's rows (CreateThreadSection of the form sections): 45,
// 60 and 96 points on a tablet, the subject and send rows scaled here.
std::optional<CreateThreadSection> createThreadSectionFromRaw(int raw);
platform::ui::SectionLayout createThreadRowLayout(CreateThreadSection section);

enum class MessagesSection : int { messages = 0 };

struct StatefulThread {
  std::string id;
  ThreadViewModel thread;
  UiState state;
  friend bool operator==(const StatefulThread&, const StatefulThread&) = default;
};

// A thread just started and its first message, which repeats the thread's last one.
struct NewThread {
  ThreadViewModel newThread;
  MessageViewModel newMessage;
  bool isEmpty() const { return newThread.id.empty() || newMessage.id.empty(); }
  friend bool operator==(const NewThread&, const NewThread&) = default;
};
NewThread makeNewThread(const ThreadViewModel& thread);

// One support message with how its row looks.
struct SupportMessageDisplayConfig {
  MessageViewModel message;
  bool isOutgoingMessage = false;
  bool shouldShowSenderName = false;
  bool shouldShowDeliveredDate = false;
  bool shouldShowRelativeDate = false;
  friend bool operator==(const SupportMessageDisplayConfig&, const SupportMessageDisplayConfig&) = default;
};

// The rows of a thread's messages, oldest first: sides, names, delivered times and day headings.
std::vector<SupportMessageDisplayConfig> makeSupportDisplayConfigs(const std::vector<MessageViewModel>& messages,
                                                                   const std::string& signedInUserId);

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatefulThread> {
  std::size_t operator()(const tavrine::StatefulThread& row) const;
};
template <>
struct std::hash<tavrine::NewThread> {
  std::size_t operator()(const tavrine::NewThread& value) const;
};
template <>
struct std::hash<tavrine::SupportMessageDisplayConfig> {
  std::size_t operator()(const tavrine::SupportMessageDisplayConfig& config) const;
};
