#pragma once
// The dialing-code picker's row model and adapter: the device's region first with
// a note, then every region the phone-number library knows, by name in the user's
// language, with its calling code; searched by name or code with highlights.
//
// Threads: rows are built where the adapter is made and searched on the generic
// scheduler; each new list is handed to the UI scheduler before the reload signal.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/shared/ui/StyledText.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

struct DialingCodeSelectionViewModel {
  StyledText localizedCountryName;
  StyledText dialingCode;  // digits without "+"
  std::string alpha2Code;
  bool isSelected = false;
  bool shouldShowCellSeparator = true;
  bool allowsSelection = true;

  // "+" and the digits; empty when there are none.
  std::string formattedDialingCode() const;
  friend bool operator==(const DialingCodeSelectionViewModel& a, const DialingCodeSelectionViewModel& b);
};

// The calling codes of the phone-number library: regions (no "001") and the
// calling code of one; the region of a locale id.
std::vector<std::string> dialingRegions();
std::optional<int> callingCode(const std::string& region);

class DialingCodeSelectionAdapter : public BaseNonSpecializedAdapter,
                                    public std::enable_shared_from_this<DialingCodeSelectionAdapter> {
 public:
  using Item = std::variant<DialingCodeSelectionViewModel, FooterViewModel>;
  // The device region: the region of the user's locale unless given.
  DialingCodeSelectionAdapter(std::shared_ptr<const TextHighlighter> textHighlighter,
                              platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr uiScheduler,
                              std::optional<std::string> deviceRegion = std::nullopt);
  // Starts loading; the default row is in place when it returns.
  void loadDialingCodes();
  bool loadingStarted = false;

  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr uiScheduler;

  // UI scheduler state.
  std::vector<DialingCodeSelectionViewModel> fullCountryList;
  std::vector<DialingCodeSelectionViewModel> filteredCountryList;
  std::optional<DialingCodeSelectionViewModel> defaultCountryCodeViewModel;
  bool isInSearchMode = false;

  const platform::rx::PublishRelay<bool> shouldReloadTable;
  const platform::rx::PublishRelay<DialingCodeSelectionViewModel> didSelectCountryCode;

  // On the generic scheduler.
  void search(const std::string& text);
  void applyWithSearchQuery(const std::string& text) override { search(text); }

  int numberOfSections() const { return isInSearchMode ? 1 : 3; }
  int numberOfRows(int section) const;
  Item viewModelAtIndexPath(platform::ui::IndexPath path) const;
  void didSelectEntity(const DialingCodeSelectionViewModel& row);

  static std::vector<DialingCodeSelectionViewModel> makeDialingCodeList();
  static std::optional<DialingCodeSelectionViewModel> makeRow(const std::string& region);

 private:
  std::string deviceRegion_;
  // Generic scheduler copy of the full list, for searching.
  std::vector<DialingCodeSelectionViewModel> searchable_;
  void publish(std::vector<DialingCodeSelectionViewModel> rows, bool searchMode, bool full);
};

}  // namespace tavrine
