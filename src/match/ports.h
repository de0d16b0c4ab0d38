#pragma once
// What the match controller needs of the world outside it.

#include <cstdint>
#include <string>

#include "rules/scoring.h"

namespace tavik {

// The side panel's match displays and the board picture control.
class MatchDisplays {
 public:
  virtual ~MatchDisplays() = default;
  // Ticks of the two "Aktualna tura" boxes: czJa (local) and czOn (opponent).
  virtual void SetTurnBoxes(bool localTicked, bool opponentTicked) = 0;
  // Fill colours of the bars szJa and szOn as stone values: 1 black, 2 white.
  virtual void SetColourBars(std::uint8_t local, std::uint8_t opponent) = 0;
  // Size of the picture control Image and of the picture it shows centred.
  struct ImageGeometry {
    int controlWidth = 0, controlHeight = 0, pictureWidth = 0, pictureHeight = 0;
  };
  virtual ImageGeometry BoardImageGeometry() const = 0;
};

// The game summary dialog TFPods.
class SummaryDisplay {
 public:
  virtual ~SummaryDisplay() = default;
  // Writes every figure and the result line; the dialog keeps them.
  virtual void FillSummary(const GameScore& score) = 0;
  // Shows the dialog modally with what it was last filled with.
  virtual void ShowSummaryModal() = 0;
};

// The one send operation of the link: a message text to the opponent.
class MessageSender {
 public:
  virtual ~MessageSender() = default;
  virtual void SendRecord(const std::string& text) = 0;
};

// Whether a link to the opponent is up (LinkedAsServer or LinkedAsClient).
class LinkQuery {
 public:
  virtual ~LinkQuery() = default;
  virtual bool IsLinked() const = 0;
  // How many times the link state has changed since the program started.
  virtual std::uint64_t LinkChanges() const = 0;
};

// Taken before a step that may open a box. The box runs a nested event loop
// in which the link can end; Changed() afterwards says that it did (or that
// the state moved on in some other way), and the step must stop: the game it
// belonged to is gone.
class LinkWatch {
 public:
  explicit LinkWatch(const LinkQuery& link) : link_(link), at_(link.LinkChanges()) {}
  bool Changed() const { return link_.LinkChanges() != at_; }

 private:
  const LinkQuery& link_;
  std::uint64_t at_;
};

}  // namespace tavik
