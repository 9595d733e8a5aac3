#pragma once
// The editor of a filter's list criteria: which of the project's platforms,
// tags, features or milestones a key has (or has not), and for milestones the
// current or next one, or every milestone up to or from a chosen one. Each
// change is reported at once as the payload the filter form reads: the chosen
// records, their entity type and the method.
//
// Threads: every call and relay on the serial scheduler given (the GUI one in
// the program); the records arrive there too. Create with std::make_shared.

#include <memory>
#include <string>
#include <vector>

#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {

struct CriterionRecord {
  std::string id;
  std::string name;
  platform::ui::AnyHashable record;  // the record itself, as the form takes it
  bool operator==(const CriterionRecord&) const = default;
};

class CriterionRecordPickerAdapter : public BaseNonSpecializedAdapter,
                                     public std::enable_shared_from_this<CriterionRecordPickerAdapter> {
 public:
  using RecordStream = std::function<platform::rx::Observable<std::vector<CriterionRecord>>()>;

  CriterionRecordPickerAdapter(EntityType entityType, platform::rx::SchedulerPtr serialScheduler, RecordStream records);

  // Records of any type with an id, named by `nameOf`.
  template <class Record, class NameOf>
  static RecordStream streamOf(std::function<platform::rx::Observable<std::vector<Record>>()> stream, NameOf nameOf) {
    return [stream, nameOf] {
      return stream().map([nameOf](const std::vector<Record>& list) {
        std::vector<CriterionRecord> out;
        out.reserve(list.size());
        for (const auto& r : list) out.push_back({r.id, nameOf(r), platform::ui::AnyHashable(r)});
        return out;
      });
    };
  }

  const EntityType entityType;
  // The methods offered, in order: has and has not; for milestones also the
  // designations and the anchors.
  const std::vector<FilteringMethod> methods;

  FilteringMethod method = FilteringMethod::none;
  std::vector<std::string> selectedIds;  // in the order of the records
  std::vector<CriterionRecord> records;

  const platform::rx::PublishRelay<bool> reloadRelay;
  const platform::rx::PublishRelay<EntityPayload> selectionRelay;

  // The form's current choice, before bind().
  void preselect(const std::vector<std::string>& ids, FilteringMethod method);
  void bind();

  // The title of a method's row.
  std::string methodTitle(FilteringMethod method) const;
  // Whether records can be chosen with the current method, and how many.
  bool recordsEnabled() const;
  bool singleSelection() const;
  bool isSelected(const std::string& id) const;

  void chooseMethod(FilteringMethod method);
  void toggle(const std::string& id);
  void clear();
  EntityPayload payload() const;

 private:
  void report();
  void keepInRecordOrder();

  const platform::rx::SchedulerPtr serial_;
  const RecordStream stream_;
};

}  // namespace tavrine
