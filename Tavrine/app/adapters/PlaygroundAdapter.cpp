/*
 * Fills a playground screen with sample items and sends it whole snapshots. After bind(), the
 * samples are generated once on the generic scheduler and stored in the adapter's public lists. A
 * reload request then goes out, and its handler builds a snapshot from those lists and passes it
 * to dataSource. Reloads asked for later take the same path and show the same samples again. The
 * adapter must already be owned by a shared_ptr when bind() runs, because the subscriptions hold
 * it weakly.
 */
#include "Tavrine/app/adapters/PlaygroundAdapter.h"

#include <random>

#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

// One engine per thread, seeded on first use there, so callers on different threads share no state
// and need no lock.
std::mt19937& randomness() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

// Both bounds are included: uniform(0, 2) gives 0, 1 or 2.
int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(randomness()); }

const char* const kFiller[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                               "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                               "magna", "aliqua", "enim", "ad", "minim", "veniam", "quis", "nostrud",
                               "exercitation", "ullamco", "laboris", "nisi", "aliquip", "ex", "ea", "commodo"};

// A random pattern avatar; none when it cannot be drawn.
std::shared_ptr<const platform::images::RgbaImage> randomAvatar(int size) {
  TavrineAvatarSeed seed;
  seed.width = seed.height = size;
  seed.scale = 8;
  for (auto& c : seed.colors) c = {uniform(0, 255) / 255.0, uniform(0, 255) / 255.0, uniform(0, 255) / 255.0, 1};
  // One map entry per 8-pixel cell: a size of 48 gives 6 * 6 = 36 entries, each 0 to 2.
  const int cells = (size / 8) * (size / 8);
  for (int i = 0; i < cells; ++i) seed.map.push_back(std::uint8_t(uniform(0, 2)));
  auto drawn = AvatarGeneratorImpl::drawImage(seed);
  // No pixels means the drawing failed; the callers below put emptyImage() in place of the null.
  if (drawn.rgba.empty()) return nullptr;
  auto image = std::make_shared<platform::images::RgbaImage>();
  image->width = drawn.width;
  image->height = drawn.height;
  image->pixels = std::move(drawn.rgba);
  return image;
}

// Built on the first call and shared from then on, so every card without a picture holds the same
// non-null pointer.
std::shared_ptr<const platform::images::RgbaImage> emptyImage() {
  static const auto empty = std::make_shared<const platform::images::RgbaImage>();
  return empty;
}

// Adds twelve cards with titles of 1 to 8 words, which gives the self-sizing layouts items of
// clearly different widths or heights.
void appendAvatarContent(std::vector<PlaceholderContentViewModel>& list, int avatarSize) {
  for (int i = 0; i < 12; ++i) {
    auto avatar = randomAvatar(avatarSize);
    list.push_back({placeholderWords(uniform(1, 8)), "", avatar ? avatar : emptyImage(), 0});
  }
}

void appendProgressContent(std::vector<PlaceholderContentViewModel>& list) {
  for (int i = 0; i < 6; ++i) {
    auto avatar = randomAvatar(32);
    // The last value is a fraction from 0 to 0.99: a draw of 42 becomes 0.42, and a full 1 is
    // never reached.
    list.push_back({placeholderWords(uniform(1, 15)), "", avatar ? avatar : emptyImage(), float(uniform(0, 99)) / 100});
  }
}

std::vector<PlaceholderContentViewModel> cards(const std::vector<std::pair<const char*, const char*>>& texts) {
  std::vector<PlaceholderContentViewModel> out;
  for (const auto& [title, body] : texts) out.push_back({title, body, emptyImage(), 0});
  return out;
}

const char* const kPrimary =
    "A key is translated once for each language of its project. Reviewers see the base text beside every "
    "translation and can mark a value as final, send it back with a comment, or ask somebody else to look at it.";
const char* const kSecondary =
    "Files come in through the import screen and leave through the export templates; the values between them keep "
    "their history, so that an earlier wording can be found again and restored when a later change went wrong.";

}  // namespace

// Words may repeat. They are joined by single spaces with none at the ends, and a count of zero or
// less gives an empty string.
std::string placeholderWords(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kFiller[uniform(0, int(std::size(kFiller)) - 1)];
  }
  return out;
}

PlaygroundAdapter::PlaygroundAdapter(platform::rx::SchedulerPtr genericScheduler)
    : genericScheduler(std::move(genericScheduler)) {}

void PlaygroundAdapter::bind() {
  std::weak_ptr<PlaygroundAdapter> weak = weak_from_this();
  // Without a generic scheduler the stream is left as it is, and its handler runs wherever the
  // value is sent.
  auto on = [this](auto observable) { return genericScheduler ? observable.observeOn(genericScheduler) : observable; };
  // This subscription has to come before the generation below: a publish relay replays nothing, so
  // a reload accepted earlier would be lost and the screen would stay empty.
  on(reloadViewRelay.asObservable())
      .subscribe([weak](bool animate) {
        auto self = weak.lock();
        if (self && self->dataSource) self->dataSource(self->snapshot(), animate);
      })
      .disposed(disposeBag);
  // The single value only serves to move the generation onto the generic scheduler; the value
  // itself is ignored.
  on(platform::rx::Observable<bool>::just(true))
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) {
          self->generateContent();
          self->reloadViewRelay.accept(true);
        }
      })
      .disposed(disposeBag);
}

// Several lists are appended to, not replaced, so this is meant to run once per adapter; a second
// run would double them.
void PlaygroundAdapter::generateContent() {
  appendAvatarContent(dynamicWidthContent, 48);
  appendAvatarContent(fixedWidthContent, 60);
  // Long, short and medium texts, so that the full-width rows come out at different heights.
  for (int words : {85, 25, 57}) {
    TextEntryViewModel entry;
    entry.text = placeholderWords(words);
    fullWidthContent.push_back(entry);
  }
  // The lengths are fixed while the words are random. The loop below reads one entry per item, so
  // its bound of 12 must match this array.
  const int titleWords[] = {3, 2, 1, 6, 6, 2, 9, 2, 8, 3, 1, 7};
  for (int i = 0; i < 12; ++i)
    fixedWidthFixedHeightContent.push_back(
        {std::to_string(i + 1), placeholderWords(titleWords[i]), "", std::string("icon_placeholder_photo")});
  fractionalWidthContent = cards({{"Reviews", kPrimary}, {"History", kSecondary}, {"Comments", kPrimary}});
  minimumWidthContent = cards({{"Imports", kSecondary},
                               {"Exports", kPrimary},
                               {"Glossary", kSecondary},
                               {"Screenshots", kPrimary},
                               {"Machine translation", kSecondary}});
  appendProgressContent(centeredWidthContent);
  appendProgressContent(multiCenteredWidthContent);
}

// Sections come in threes: title, content, separator. The raw value divided by 3 is the group and
// the remainder is the role, so raw 6 is the title of group 2, raw 7 its content and raw 8 its
// separator. Reordering the enum or adding to it without keeping this pattern would mix up titles
// and contents.
PlaygroundSnapshot PlaygroundAdapter::snapshot() const {
  using S = PlaygroundSection;
  // Copies the models into the variant type, so a snapshot stays unchanged whatever later happens
  // to the adapter's lists.
  auto items = [](const auto& list) { return std::vector<PlaygroundItem>(list.begin(), list.end()); };
  PlaygroundSnapshot out;
  const char* titles[] = {"Dynamic Width Fixed Height Cells",    "Fixed Width Dynamic Height Cells",
                          "Full Width Dynamic Height Cells",     "Fixed Width Fixed Height Cells",
                          "Fractional Width Fixed Height Cells", "Minimum Width Fixed Height Cells",
                          "Centered Fixed Height Cells",         "Multi Centered Fixed Height Cells"};
  for (S section : allPlaygroundSections()) {
    const int raw = int(section);
    std::vector<PlaygroundItem> row;
    if (raw % 3 == 0) {
      row.push_back(PlaygroundTitle{titles[raw / 3]});
    } else if (raw % 3 == 2) {
      // The group number keeps the ids apart; equal ids would make two separators compare as the
      // same item.
      row.push_back(PlaygroundSeparator{"separator" + std::to_string(raw / 3)});
    } else {
      switch (section) {
        case S::fixedHeightCell: row = items(dynamicWidthContent); break;
        case S::fixedWidthCell: row = items(fixedWidthContent); break;
        case S::fullWidthCell: row = items(fullWidthContent); break;
        case S::fixedWidthFixedHeightCell: row = items(fixedWidthFixedHeightContent); break;
        case S::fractionalWidthFixedHeightCell: row = items(fractionalWidthContent); break;
        case S::minimumWidthFixedHeightCell: row = items(minimumWidthContent); break;
        case S::centeredFixedHeightCell: row = items(centeredWidthContent); break;
        // Titles and separators were handled above, so what arrives here is the content of the
        // last group.
        default: row = items(multiCenteredWidthContent); break;
      }
    }
    out.sections.emplace_back(section, std::move(row));
  }
  return out;
}

}  // namespace tavrine
