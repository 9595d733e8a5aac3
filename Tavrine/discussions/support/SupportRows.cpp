#include "Tavrine/discussions/support/SupportRows.h"

#include <map>

#include "Tavrine/data/TimelessDate.h"
#include "Tavrine/shared/ui/ScaledPoints.h"

namespace tavrine {

namespace {

// A delivered time shows again after a pause of six hours and a minute.
constexpr std::int64_t kDeliveredTimeGap = 21660;

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }

std::size_t messageHash(const MessageViewModel& m) {
  std::size_t h = 0;
  for (const std::string* s : {&m.id, &m.threadId, &m.body, &m.iconRelativePath, &m.createdBy})
    mix(h, std::hash<std::string>()(*s));
  mix(h, static_cast<std::size_t>(toCode(m.messageType)));
  mix(h, std::hash<std::int64_t>()(m.creationDate.seconds()));
  mix(h, m.temporaryMediaReference ? 1 : 0);
  return h;
}

}  // namespace

std::optional<ThreadsSection> threadsSectionFromRaw(int raw) {
  if (raw == 0) return ThreadsSection::threads;
  return std::nullopt;
}

platform::ui::SectionLayout ViewSectionTraits<ThreadsSection>::layout(ThreadsSection) {
  return platform::ui::SectionLayout::list(scaledPoints(95));
}

std::optional<CreateThreadSection> createThreadSectionFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<CreateThreadSection>(raw);
}

platform::ui::SectionLayout createThreadRowLayout(CreateThreadSection s) {
  int height = 60;
  if (s == CreateThreadSection::subject) height = scaledPoints(45);
  if (s == CreateThreadSection::sendMessage) height = scaledPoints(96);
  // The message row grows with its text.
  auto layout = platform::ui::SectionLayout::list(height, s == CreateThreadSection::initialMessage);
  layout.contentInsets = {15, 15, 0, 15};
  return layout;
}

NewThread makeNewThread(const ThreadViewModel& t) {
  return NewThread{t, MessageViewModel::make(t.lastMessageId, t.id, t.lastMessage, ChatMessageType::plainText, "",
                                             std::nullopt, std::nullopt, t.createdByUser, t.createdBy, t.creationDate)};
}

std::vector<SupportMessageDisplayConfig> makeSupportDisplayConfigs(const std::vector<MessageViewModel>& messages,
                                                                   const std::string& signedInUserId) {
  // Each day keeps the id of its first message in list order.
  std::map<std::int64_t, std::string> firstOfDay;
  auto dayOf = [](const MessageViewModel& m) {
    return TimelessDate::fromDate(static_cast<double>(m.creationDate.seconds())).orderingKey();
  };
  for (const auto& m : messages) firstOfDay.emplace(dayOf(m), m.id);
  std::vector<SupportMessageDisplayConfig> configs;
  configs.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& m = messages[i];
    SupportMessageDisplayConfig c;
    c.message = m;
    c.isOutgoingMessage = m.createdBy == signedInUserId;
    const bool hasNext = i + 1 < messages.size();
    const bool sameAuthorNext = hasNext && messages[i + 1].createdBy == m.createdBy;
    const std::int64_t gap = hasNext ? messages[i + 1].creationDate.seconds() - m.creationDate.seconds() : 0;
    c.shouldShowSenderName = !c.isOutgoingMessage && !sameAuthorNext;
    c.shouldShowDeliveredDate = !hasNext || !sameAuthorNext || gap >= kDeliveredTimeGap;
    c.shouldShowRelativeDate = firstOfDay[dayOf(m)] == m.id;
    configs.push_back(std::move(c));
  }
  return configs;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::StatefulThread>::operator()(const tavrine::StatefulThread& row) const {
  std::size_t h = std::hash<std::string>()(row.id);
  tavrine::mix(h, std::hash<tavrine::ThreadViewModel>()(row.thread));
  tavrine::mix(h, std::hash<tavrine::UiState>()(row.state));
  return h;
}

std::size_t std::hash<tavrine::NewThread>::operator()(const tavrine::NewThread& value) const {
  std::size_t h = std::hash<tavrine::ThreadViewModel>()(value.newThread);
  tavrine::mix(h, tavrine::messageHash(value.newMessage));
  return h;
}

std::size_t std::hash<tavrine::SupportMessageDisplayConfig>::operator()(
    const tavrine::SupportMessageDisplayConfig& c) const {
  std::size_t h = tavrine::messageHash(c.message);
  tavrine::mix(h, (c.isOutgoingMessage ? 1u : 0u) | (c.shouldShowSenderName ? 2u : 0u) |
                      (c.shouldShowDeliveredDate ? 4u : 0u) | (c.shouldShowRelativeDate ? 8u : 0u));
  return h;
}
