#pragma once
// The support conversations the home screen's side menu opens: the threads
// list beside the open thread, with the create-thread form and the messages
// screen it builds, over the factory's thread and message providers.

namespace tavrine {

class DIFactory;
class HomeViewController;

void setSupportScreenFactory(DIFactory& factory, HomeViewController& home);

}  // namespace tavrine
