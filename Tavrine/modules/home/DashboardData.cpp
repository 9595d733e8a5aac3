/*
 * Turns one set of organisation records into the home screen's three card lists, and formats and
 * hashes the order card.
 */
#include "Tavrine/modules/home/DashboardData.h"

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string OrderOverviewViewModel::dueDateText() const {
  // The divisor 1e9 is a double, so the fraction survives: 500,000,000 nanoseconds add 0.5
  // seconds.
  return localizedString(double(dueDate.seconds()) + dueDate.nanoseconds() / 1e9, DateTemplate::ddMMyyyy);
}

DashboardData DashboardDataConverterImpl::convert(const ProjectsTasksAndOrdersWithinOrg& input) const {
  DashboardData out;
  out.projects.reserve(input.projects.size());
  for (const auto& project : input.projects) out.projects.push_back(ProjectOverviewViewModel::of(project));
  out.tasks.reserve(input.allTasks.size());
  for (const auto& task : input.allTasks) out.tasks.push_back(TaskOverviewViewModel::make(task, input.signedInUser.id, input.translatedJobValues));
  out.orders.reserve(input.allOrders.size());
  for (const auto& order : input.allOrders) {
    OrderOverviewViewModel card;
    card.id = order.id;
    card.numberOfLanguages = static_cast<std::int64_t>(order.requestedTranslations.size());
    card.numberOfKeys = order.keyCount;
    card.projectName = platform::strings::localized("not_available");
    // The first project with the order's id gives the name and ends the search. An order without a
    // match keeps the localized text set above.
    for (const auto& project : input.projects)
      if (project.id == order.projectId) {
        card.projectName = project.name;
        break;
      }
    card.dueDate = order.eta;
    out.orders.push_back(std::move(card));
  }
  return out;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::OrderOverviewViewModel>::operator()(const tavrine::OrderOverviewViewModel& o) const {
  // Covers the same fields as the defaulted equality. A new field joins the equality by itself but
  // must be added here by hand.
  return tavrine::hashOf(o.id, o.numberOfLanguages, o.numberOfKeys, o.projectName, o.dueDate.seconds(),
                        o.dueDate.nanoseconds());
}
