#pragma once
// Where the window's messages go: the core's, shown as their Japanese texts,
// and the window's own texts. A message box, a run's progress, and the tests'
// recording sinks take both the same way.

#include <string_view>

#include "messages/message.h"
#include "messages/message_texts.h"

namespace zormin {

class WindowMessages : public MessageSink {
 public:
  // A text as the window shows it (Japanese), with its buttons and icon.
  virtual MessageAnswer ShowText(std::string_view text, MessageButtons buttons, MessageIcon icon) = 0;
  MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) final {
    return ShowText(JapaneseText(message), buttons, icon);
  }
};

}  // namespace zormin
