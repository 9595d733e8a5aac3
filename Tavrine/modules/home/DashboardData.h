#pragma once
// The home screen's cards made from the organisation's records: one project
// card per project, one task card per task, one order card per order, each
// list in the order of its input. Pure and stateless; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tavrine/modules/home/dashboard/ProjectsTasksAndOrdersWithinOrg.h"
#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/tasks/TaskValues.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

// The card of a translation order: its project, its size and when it is due.
struct OrderOverviewViewModel {
  std::string id;
  std::int64_t numberOfLanguages = 0;
  std::int64_t numberOfKeys = 0;
  std::string projectName;  // already localized when the project is unknown
  platform::docdb::Timestamp dueDate;
  friend bool operator==(const OrderOverviewViewModel&, const OrderOverviewViewModel&) = default;
  // The estimated completion in the "ddMMyyyy" template of the user's locale.
  std::string dueDateText() const;
};

struct DashboardData {
  std::vector<ProjectOverviewViewModel> projects;
  std::vector<TaskOverviewViewModel> tasks;
  std::vector<OrderOverviewViewModel> orders;
  friend bool operator==(const DashboardData&, const DashboardData&) = default;
};

class DashboardDataConverter {
 public:
  virtual ~DashboardDataConverter() = default;
  virtual DashboardData convert(const ProjectsTasksAndOrdersWithinOrg& input) const = 0;
};

class DashboardDataConverterImpl : public DashboardDataConverter {
 public:
  DashboardData convert(const ProjectsTasksAndOrdersWithinOrg& input) const override;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OrderOverviewViewModel> {
  std::size_t operator()(const tavrine::OrderOverviewViewModel& o) const;
};
