#pragma once
// A small SGF reader for the export tests: the main line of the first game
// tree (the first variation wherever the tree branches), each node with its
// properties and their unescaped values; and a replay of that line on our own
// rules engine, so what a review program would show can be compared with the
// positions of the archive file.

#include <cctype>
#include <cstdlib>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/history.h"
#include "rules/snapshot.h"

namespace tavik::test {

struct SgfProperty {
  std::string id;
  std::vector<std::string> values;
};

struct SgfNode {
  std::vector<SgfProperty> properties;

  const SgfProperty* Find(const std::string& id) const {
    for (const SgfProperty& p : properties)
      if (p.id == id) return &p;
    return nullptr;
  }
  bool Has(const std::string& id) const { return Find(id) != nullptr; }
  // The first value of a property, or none.
  std::optional<std::string> Value(const std::string& id) const {
    const SgfProperty* p = Find(id);
    if (p == nullptr || p->values.empty()) return std::nullopt;
    return p->values.front();
  }
};

class SgfParser {
 public:
  explicit SgfParser(const std::string& text) : text_(text) {}

  // False with a reason when the text is no game tree.
  bool MainLine(std::vector<SgfNode>& nodes, std::string& error) {
    nodes.clear();
    SkipBlanks();
    if (!Eat('(')) return Fail(error, "no game tree");
    if (!Tree(nodes, true)) return Fail(error, error_);
    return true;
  }

 private:
  // After "(": the node sequence, then the variations; only the first
  // variation is kept when keep is set, the others are read and dropped.
  bool Tree(std::vector<SgfNode>& nodes, bool keep) {
    SkipBlanks();
    if (Peek() != ';') return Error("a game tree without nodes");
    while (Peek() == ';') {
      ++pos_;
      SgfNode node;
      if (!Node(node)) return false;
      if (keep) nodes.push_back(std::move(node));
      SkipBlanks();
    }
    bool first = true;
    while (Peek() == '(') {
      ++pos_;
      if (!Tree(nodes, keep && first)) return false;
      first = false;
      SkipBlanks();
    }
    if (!Eat(')')) return Error("a game tree not closed");
    return true;
  }

  bool Node(SgfNode& node) {
    for (;;) {
      SkipBlanks();
      if (!std::isalpha(static_cast<unsigned char>(Peek()))) return true;
      SgfProperty property;
      // Old files mix lower-case letters into identifiers; only the capitals
      // name the property.
      while (std::isalpha(static_cast<unsigned char>(Peek()))) {
        const char c = text_[pos_++];
        if (std::isupper(static_cast<unsigned char>(c))) property.id += c;
      }
      SkipBlanks();
      if (Peek() != '[') return Error("property " + property.id + " without a value");
      while (Peek() == '[') {
        ++pos_;
        std::string value;
        if (!Value(value)) return false;
        property.values.push_back(std::move(value));
        SkipBlanks();
      }
      node.properties.push_back(std::move(property));
    }
  }

  // After "[": up to the closing "]". A backslash takes the next character
  // as it is; a backslash before a line break removes both (a soft break).
  bool Value(std::string& value) {
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == ']') return true;
      if (c == '\\') {
        if (pos_ >= text_.size()) break;
        c = text_[pos_++];
        if (c == '\n' || c == '\r') {
          const char pair = c == '\n' ? '\r' : '\n';
          if (pos_ < text_.size() && text_[pos_] == pair) ++pos_;
          continue;
        }
      }
      value += c;
    }
    return Error("a value not closed");
  }

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool Error(const std::string& what) {
    error_ = what + " at offset " + std::to_string(pos_);
    return false;
  }
  static bool Fail(std::string& error, const std::string& what) {
    error = what;
    return false;
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::string error_;
};

inline bool ReadSgfMainLine(const std::string& text, std::vector<SgfNode>& nodes, std::string& error) {
  return SgfParser(text).MainLine(nodes, error);
}

// What each node after the root did, replayed on a board of our rules.
struct ReplayedNode {
  char mover = 0;           // 'B' or 'W' for a move or a pass, 0 for none
  bool pass = false;
  bool setup = false;       // AB, AW or AE on the node
  bool legal = true;        // a move our rules accept (CheckMove)
  bool inTurn = true;       // the mover was the player to move
  char next = 'B';          // the player to move after the node
  PositionSnapshot position{};
};

struct Replay {
  bool ok = false;
  std::string error;
  int size = 0;
  std::vector<ReplayedNode> nodes;  // one per node after the root
};

// Replays the main line: SZ from the root (19 without it), setup points set
// as they are, B and W played with their captures, an empty value (or "tt"
// on boards up to 19) a pass, PL naming the next player.
inline Replay ReplaySgf(const std::vector<SgfNode>& line) {
  Replay r;
  if (line.empty()) {
    r.error = "no nodes";
    return r;
  }
  r.size = 19;
  if (const auto sz = line.front().Value("SZ")) r.size = std::atoi(sz->c_str());
  if (!IsPlayableBoardSize(r.size)) {
    r.error = "board size " + std::to_string(r.size);
    return r;
  }
  // The board and the positions so far: a move must bring back none of them.
  Board board;
  board.Reset(r.size);
  GameHistory history;
  char toPlay = 'B';

  auto point = [&](const std::string& v, Point& p) {
    if (v.size() != 2) return false;
    p = {v[0] - 'a', v[1] - 'a'};
    return board.OnBoard(p.x, p.y);
  };
  // AB, AW and AE of a node, with "aa:cc" rectangles.
  auto setup = [&](const SgfNode& node, bool& any, std::string& error) {
    any = false;
    for (const auto& [id, stone] : {std::pair<const char*, std::uint8_t>{"AE", 0}, {"AB", 1}, {"AW", 2}}) {
      const SgfProperty* p = node.Find(id);
      if (p == nullptr) continue;
      any = true;
      for (const std::string& v : p->values) {
        Point from, to;
        const std::size_t colon = v.find(':');
        const bool ok = colon == std::string::npos ? point(v, from) && point(v, to)
                                                   : point(v.substr(0, colon), from) && point(v.substr(colon + 1), to);
        if (!ok) {
          error = std::string(id) + "[" + v + "] is no point";
          return false;
        }
        Grid<std::uint8_t> g;
        g.Resize(board.Size());
        UnpackSnapshot(board.Snapshot(), g);
        for (int x = from.x; x <= to.x; ++x)
          for (int y = from.y; y <= to.y; ++y) g.At(x, y) = stone;
        PositionSnapshot changed;
        PackBoard(g, changed);
        board.SetPosition(changed);
      }
    }
    return true;
  };

  if (const auto pl = line.front().Value("PL")) toPlay = (*pl)[0];
  std::string error;
  bool rootSetup = false;
  if (!setup(line.front(), rootSetup, error)) {  // the root's setup, before any entry
    r.error = error;
    return r;
  }
  for (std::size_t i = 1; i < line.size(); ++i) {
    const SgfNode& node = line[i];
    r.nodes.emplace_back();
    ReplayedNode& out = r.nodes.back();
    if (!setup(node, out.setup, error)) {
      r.error = "node " + std::to_string(i) + ": " + error;
      return r;
    }
    bool moved = false;
    // A move keeps the position after the stone in the history: the node's
    // position, as nothing changes the board after the move.
    bool recorded = false;
    for (const char colour : {'B', 'W'}) {
      const auto v = node.Value(std::string(1, colour));
      if (!v) continue;
      if (moved) {
        r.error = "node " + std::to_string(i) + ": two moves";
        return r;
      }
      moved = true;
      out.mover = colour;
      out.inTurn = colour == toPlay;
      const std::uint8_t stone = colour == 'B' ? 1 : 2;
      Point p;
      if (v->empty() || (*v == "tt" && r.size <= 19)) {
        out.pass = true;
      } else if (!point(*v, p)) {
        r.error = "node " + std::to_string(i) + ": " + colour + "[" + *v + "] is no point";
        return r;
      } else if (board.At(p) != Stone::Empty) {
        r.error = "node " + std::to_string(i) + ": " + colour + "[" + *v + "] on a stone";
        return r;
      } else {
        std::uint64_t h = 0;
        out.legal = board.Check(p, static_cast<Stone>(stone), &h) == MoveVerdict::Legal &&
                    !history.Contains(h, board.After(p, static_cast<Stone>(stone)));
        recorded = board.Play(p, static_cast<Stone>(stone)).has_value();
        if (recorded) history.RecordMove(board.Snapshot(), p);
      }
      toPlay = colour == 'B' ? 'W' : 'B';
    }
    if (const auto pl = node.Value("PL")) toPlay = pl->empty() ? '?' : (*pl)[0];
    out.next = toPlay;
    out.position = board.Snapshot();
    if (!recorded) history.Append(out.position);
  }
  r.ok = true;
  return r;
}

}  // namespace tavik::test
