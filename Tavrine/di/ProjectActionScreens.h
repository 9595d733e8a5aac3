#pragma once
// The screens of the project actions' cards that other builders make: the key
// list, the import screen and the export templates (ProjectActionScreens.cpp).

#include "Tavrine/modules/project/screens/ProjectActionViewController.h"

namespace tavrine {

class DIFactory;

void setProjectActionScreenFactories(DIFactory& factory, ProjectActionViewController::Factories& made);

}  // namespace tavrine
