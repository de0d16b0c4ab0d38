#pragma once
// The link as the match sees it: the one send operation and the question
// whether a link is up. FakeSender keeps each message as its record text;
// FakeLinkQuery is linked or not as a test says. The two Forward adapters
// pass every call on to the real network or link, which a fixture builds
// after the match that takes them.

#include <cstdint>
#include <string>
#include <vector>

#include "match/ports.h"
#include "wire/codec.h"

namespace tavik::test {

class FakeSender : public MessageSender {
 public:
  void Send(const Message& message) override { sent.push_back(WriteRecord(message)); }
  std::vector<std::string> sent;  // the text of every record sent, in order
};

class FakeLinkQuery : public LinkQuery {
 public:
  bool IsLinked() const override { return linked; }
  std::uint64_t LinkChanges() const override { return changes; }
  // A change of the answer counts as a change of the link's state.
  void SetLinked(bool l) {
    if (l != linked) ++changes;
    linked = l;
  }

  bool linked = true;
  std::uint64_t changes = 1;
};

// Adapter: sends through the network, which is built after the match.
struct ForwardSender : MessageSender {
  MessageSender* to = nullptr;
  void Send(const Message& message) override { to->Send(message); }
};

// Adapter: answers as the link, which is built after the match.
struct ForwardLinkQuery : LinkQuery {
  const LinkQuery* to = nullptr;
  bool IsLinked() const override { return to->IsLinked(); }
  std::uint64_t LinkChanges() const override { return to->LinkChanges(); }
};

}  // namespace tavik::test
