#pragma once
// Messages kept for later: work done on another thread tells what it has to
// say here, and the thread that talks to the user passes it on, in its turn.
// Only messages with an OK button can wait (they are answered with OK); a
// question cannot.

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "messages/message.h"

namespace zormin {

class DeferredSink : public MessageSink {
 public:
  MessageAnswer ShowMessage(const Message& message, MessageButtons buttons, MessageIcon icon) override {
    m_events.push_back({Kind::Message, message, {}, buttons, icon, {}});
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
  }
  void BeginFile(std::string_view name) override { m_events.push_back({Kind::File, {}, std::string(name), {}, {}, {}}); }
  void NoteCause(std::error_code error, std::string_view path) override {
    m_events.push_back({Kind::Cause, {}, std::string(path), {}, {}, error});
  }
  void Notice(const Message& message) override { m_events.push_back({Kind::Notice, message, {}, {}, {}, {}}); }

  // Whether some failure kept here came from a want of descriptors or of
  // disk space.
  bool ShortOfResources() const {
    for (const Event& event : m_events) {
      const int e = ErrnoOf(event.error);
      if (event.kind == Kind::Cause && (e == ENOSPC || e == EDQUOT || e == EMFILE || e == ENFILE)) return true;
    }
    return false;
  }

  // Passes everything kept on to `sink`, in the order it came, and forgets it.
  void PassOn(MessageSink& sink) {
    for (const Event& event : m_events) {
      switch (event.kind) {
        case Kind::Message: sink.ShowMessage(event.message, event.buttons, event.icon); break;
        case Kind::File: sink.BeginFile(event.text); break;
        case Kind::Cause: sink.NoteCause(event.error, event.text); break;
        case Kind::Notice: sink.Notice(event.message); break;
      }
    }
    m_events.clear();
  }
  bool empty() const { return m_events.empty(); }

 private:
  enum class Kind { Message, File, Cause, Notice };
  struct Event {
    Kind kind;
    Message message{MessageId::InputNotOpened, {}};
    std::string text;  // the file's name, or the path in the way
    MessageButtons buttons{};
    MessageIcon icon{};
    std::error_code error;
  };
  std::vector<Event> m_events;
};

}  // namespace zormin
