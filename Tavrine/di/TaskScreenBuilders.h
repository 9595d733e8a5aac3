#pragma once
// The factory's milestone screens: the milestones list with its form, and the
// date picker the task wizard shares (TaskScreenBuilders.cpp; the task screens
// are TaskWiring's). Every call builds a new screen with a new adapter; the
// record providers are the factory's shared ones.

#include <memory>


namespace tavrine {

class DIFactory;
class DateSelectionViewController;
class ManageMilestonesViewController;

std::shared_ptr<DateSelectionViewController> makeDateSelectionViewController(const DIFactory& factory);
std::shared_ptr<ManageMilestonesViewController> makeManageMilestonesViewController(
    const std::shared_ptr<DIFactory>& factory);

}  // namespace tavrine
