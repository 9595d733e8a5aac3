#pragma once
// The counters with which a discussion follows the messages of one send.

namespace tavrine {

struct MessageDeliveryProgress {
  int numberOfMessagesBeingSent = 0;
  int currentlyProcessedMessageIndex = 0;
};

}  // namespace tavrine
