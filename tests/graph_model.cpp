#include "graph_model.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "sentinel/sentinel_errors.h"

namespace graph_model {

namespace {

constexpr std::array<std::string_view, kTextCount> kTexts{"Wrong ID", "Wrong Test", "wrong id", ""};

// The error of a node that is not a sentinel: equal to another by value, with the Is() its node
// gives it, and a note of each time its Is() is asked.
class GraphError final : public sentinel::ErrorKind<GraphError> {
 public:
  GraphError(const Node& node, int index, const std::vector<sentinel::ErrorRef>& wrapped,
             std::vector<int>& asked) noexcept
      : node_(&node), index_(index), wrapped_(&wrapped), asked_(&asked) {}

  [[nodiscard]] std::string_view Error() const noexcept override { return Text(node_->text); }

  [[nodiscard]] bool Is(const sentinel::ErrorValue& target) const noexcept override {
    asked_->push_back(index_);
    switch (node_->is) {
      case IsAnswer::kNo:
        return false;
      case IsAnswer::kYes:
        return true;
      case IsAnswer::kSameText:
        return target.Error() == Text(node_->text);
    }
    return false;
  }

  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return *wrapped_;
  }

  [[nodiscard]] friend bool operator==(const GraphError& lhs, const GraphError& rhs) noexcept {
    return lhs.node_->value == rhs.node_->value;
  }

 private:
  const Node* node_;
  int index_;  // of the node; the target's is -1
  const std::vector<sentinel::ErrorRef>* wrapped_;
  std::vector<int>* asked_;
};

// A graph built from real errors, which refer to one another: it stays where it was made.
class BuiltGraph {
 public:
  explicit BuiltGraph(const Graph& graph) : lists_(graph.nodes.size()) {
    const std::size_t count = graph.nodes.size();
    graph_errors_.reserve(count + 1);  // no reallocation: the errors refer to one another
    sentinels_.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i) {
      refs_.push_back(Make(graph.nodes[i], static_cast<int>(i), lists_[i]));
    }
    for (std::size_t i = 0; i < count; ++i) {
      for (const int wrapped : graph.nodes[i].wraps) {
        lists_[i].push_back(wrapped < 0 ? sentinel::ErrorRef{}
                                        : refs_[static_cast<std::size_t>(wrapped)]);
      }
    }
    target_ = Make(graph.target, -1, no_list_);
  }

  [[nodiscard]] sentinel::ErrorRef Root() const { return refs_.front(); }
  // The node whose error `err` is, or -1.
  [[nodiscard]] int NodeOf(const sentinel::ErrorValue* err) const {
    for (std::size_t i = 0; i < refs_.size(); ++i) {
      if (&*refs_[i] == err) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  [[nodiscard]] sentinel::ErrorRef Target() const { return target_; }
  // One more error to match the graph against, kept as long as the graph.
  sentinel::ErrorRef MakeTarget(const Node& node) {
    if (node.sentinel) {
      return more_sentinels_.emplace_back(Text(node.text));
    }
    return more_graph_errors_.emplace_back(node, -1, no_list_, asked_);
  }
  // The indices of the nodes whose Is() was asked, in the order it was, -1 for the target's.
  [[nodiscard]] const std::vector<int>& Asked() const { return asked_; }

 private:
  sentinel::ErrorRef Make(const Node& node, int index,
                          const std::vector<sentinel::ErrorRef>& list) {
    if (node.sentinel) {
      return sentinels_.emplace_back(Text(node.text));
    }
    return graph_errors_.emplace_back(node, index, list, asked_);
  }

  std::vector<std::vector<sentinel::ErrorRef>> lists_;
  std::vector<sentinel::ErrorRef> no_list_;
  std::vector<GraphError> graph_errors_;
  std::vector<sentinel::SentinelError> sentinels_;
  std::deque<sentinel::SentinelError> more_sentinels_;  // where errors never move
  std::deque<GraphError> more_graph_errors_;
  std::vector<sentinel::ErrorRef> refs_;
  sentinel::ErrorRef target_;
  std::vector<int> asked_;
};

bool EqualAsErrors(const Node& node, const Node& target) {
  return node.sentinel == target.sentinel &&
         (node.sentinel ? node.text == target.text : node.value == target.value);
}

// A sentinel's Is() compares texts; a GraphError's answers as its node says.
bool ClaimedByIs(const Node& node, const Node& target) {
  if (node.sentinel) {
    return node.text == target.text;
  }
  return node.is == IsAnswer::kYes || (node.is == IsAnswer::kSameText && node.text == target.text);
}

}  // namespace

std::string_view Text(std::size_t index) { return kTexts.at(index); }

Expected Model(const Graph& graph) {
  // Breadth first, in the order of each list: the nodes of each level are all reached before any
  // of the next, each node once, through the fewest wraps that lead to it.
  const std::size_t count = graph.nodes.size();
  std::vector<std::size_t> wraps_down(count, SIZE_MAX);
  Expected expected;
  expected.order.push_back(0);
  wraps_down[0] = 0;
  for (std::size_t next = 0; next < expected.order.size(); ++next) {
    const Node& node = graph.nodes[expected.order[next]];
    if (node.sentinel) {
      continue;
    }
    for (const int wrapped : node.wraps) {
      const auto index = static_cast<std::size_t>(wrapped);
      if (wrapped >= 0 && wraps_down[index] == SIZE_MAX) {
        wraps_down[index] = wraps_down[expected.order[next]] + 1;
        expected.deepest = std::max(expected.deepest, wraps_down[index]);
        expected.order.push_back(index);
      }
    }
  }
  for (const std::size_t node : expected.order) {
    expected.matches |= EqualAsErrors(graph.nodes[node], graph.target) ||
                        ClaimedByIs(graph.nodes[node], graph.target);
  }
  return expected;
}

namespace {

std::string Join(const std::vector<int>& nodes) {
  std::string joined;
  for (const int node : nodes) {
    joined += std::to_string(node) + " ";
  }
  return joined;
}

}  // namespace

std::string Check(const Graph& graph, const Expected& expected, Asks asks) {
  const BuiltGraph built(graph);
  const bool matched = sentinel::Matches(built.Root(), built.Target());
  const std::size_t examined = expected.order.size();

  std::string problems;
  if (matched != expected.matches) {
    problems = std::string("matched ") + (matched ? "true" : "false") + ", the model says " +
               (expected.matches ? "true" : "false") + "; ";
  }
  // Each error examined, up to the first that matches, is asked its Is() unless it equals the
  // target; the sentinels' Is() leaves no note.
  std::vector<int> asked;
  for (std::size_t i = 0; i < examined; ++i) {
    const Node& node = graph.nodes[expected.order[i]];
    if (EqualAsErrors(node, graph.target)) {
      break;
    }
    if (!node.sentinel) {
      asked.push_back(static_cast<int>(expected.order[i]));
    }
    if (ClaimedByIs(node, graph.target)) {
      break;
    }
  }
  if (asks == Asks::kEachOnceInOrder && built.Asked() != asked) {
    problems += "asked the Is() of nodes " + Join(built.Asked()) + "where the model asks " +
                Join(asked) + "; ";
  }

  // Find() searches alike: it finds the first sentinel among the errors examined.
  int sentinel_expected = -1;
  for (std::size_t i = 0; i < examined && sentinel_expected < 0; ++i) {
    if (graph.nodes[expected.order[i]].sentinel) {
      sentinel_expected = static_cast<int>(expected.order[i]);
    }
  }
  const auto* found = sentinel::Find<sentinel::SentinelError>(built.Root());
  const int found_node = built.NodeOf(found);
  if (found_node != sentinel_expected || (found == nullptr) != (sentinel_expected < 0)) {
    problems += "Find() found node " + std::to_string(found_node) + ", the model says " +
                std::to_string(sentinel_expected) + "; ";
  }
  return problems;
}

std::string CheckFirstMatch(const Graph& graph, const std::vector<Node>& targets) {
  BuiltGraph built(graph);
  std::vector<sentinel::ErrorRef> refs;
  refs.reserve(targets.size());
  std::optional<std::size_t> by_matches;
  std::optional<std::size_t> by_model;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    refs.push_back(built.MakeTarget(targets[i]));
    if (!by_matches && sentinel::Matches(built.Root(), refs.back())) {
      by_matches = i;
    }
    Graph one = graph;
    one.target = targets[i];
    if (!by_model && Model(one).matches) {
      by_model = i;
    }
  }
  const std::optional<std::size_t> first = sentinel::FirstMatch(built.Root(), refs);
  const auto shown = [](std::optional<std::size_t> index) {
    return index ? std::to_string(*index) : std::string("none");
  };
  if (first != by_matches || first != by_model) {
    return "FirstMatch() gave " + shown(first) + ", Matches() in turn " + shown(by_matches) +
           ", the model " + shown(by_model);
  }
  return {};
}

Graph FromBytes(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  const auto next = [&]() -> unsigned { return at < bytes.size() ? bytes[at++] : 0U; };
  const auto node_from = [](unsigned bits) {
    Node node;
    node.sentinel = (bits & 1U) != 0;
    node.text = (bits >> 1U) % kTextCount;
    node.is = static_cast<IsAnswer>(((bits >> 3U) & 3U) % 3);
    node.value = static_cast<int>((bits >> 5U) & 3U);
    return node;
  };
  Graph graph;
  const std::size_t count = 1 + (next() | next() << 8U) % 320;
  graph.nodes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Node node = node_from(next());
    if (!node.sentinel) {
      for (unsigned wraps = next() % 5; wraps > 0; --wraps) {
        node.wraps.push_back(static_cast<int>((next() | next() << 8U) % (count + 1)) - 1);
      }
    }
    graph.nodes.push_back(std::move(node));
  }
  graph.target = node_from(next());
  return graph;
}

std::size_t RandomGraphs::Below(std::size_t bound) {
  // splitmix64: the same numbers on every platform, 32-bit ones too
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15U);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
  return static_cast<std::size_t>((z ^ (z >> 31U)) % bound);
}

Node RandomGraphs::RandomNode(std::size_t node_count) {
  Node node;
  node.sentinel = Below(5) == 0;
  node.text = Below(kTextCount);
  node.value = static_cast<int>(Below(4));
  const std::size_t answer = Below(12);
  node.is = answer < 9 ? IsAnswer::kNo : answer < 11 ? IsAnswer::kSameText : IsAnswer::kYes;
  if (!node.sentinel) {
    for (std::uint64_t wraps = Below(4); wraps > 0; --wraps) {
      node.wraps.push_back(static_cast<int>(Below(node_count + 1)) - 1);
    }
  }
  return node;
}

Node RandomGraphs::Target() {
  Node target = RandomNode(0);
  target.wraps.clear();
  return target;
}

Graph RandomGraphs::Next() {
  Graph graph;
  switch (Below(4)) {
    case 0:
      graph = Small();
      break;
    case 1:
      graph = Chain();
      break;
    case 2:
      graph = Levels();
      break;
    default:
      graph = Wide();
      break;
  }
  graph.target = RandomNode(0);
  graph.target.wraps.clear();
  return graph;
}

// Small, with loops and shared errors anywhere.
Graph RandomGraphs::Small() {
  Graph graph;
  const std::size_t count = 1 + Below(24);
  for (std::size_t i = 0; i < count; ++i) {
    graph.nodes.push_back(RandomNode(count));
  }
  return graph;
}

// A chain of tens of errors, with a few ways back, and a way from the examined error to far down
// it, which the search takes second. Only its last errors may match, so that whether the far end
// is reached tells.
Graph RandomGraphs::Chain() {
  Graph graph;
  const std::size_t count = 28 + Below(60);
  for (std::size_t i = 0; i < count; ++i) {
    Node node = RandomNode(count);
    node.sentinel = node.sentinel && i + 1 == count;
    node.wraps.clear();
    if (i + 4 < count) {
      node.value = 4;
      node.is = IsAnswer::kNo;
    }
    if (i + 1 < count) {
      node.wraps.push_back(static_cast<int>(i + 1));
      if (Below(4) == 0) {
        node.wraps.push_back(static_cast<int>(Below(i + 1)));
      }
    }
    graph.nodes.push_back(std::move(node));
  }
  if (Below(2) == 0 && !graph.nodes[0].sentinel) {
    graph.nodes[0].wraps.push_back(static_cast<int>(count / 2 + Below(count / 2)));
  }
  return graph;
}

// Levels whose errors each wrap errors of the next level: many ways to each error, and at times
// hundreds of errors.
Graph RandomGraphs::Levels() {
  Graph graph;
  const std::size_t levels = 2 + Below(8);
  const std::size_t width = 1 + Below(48);
  const std::size_t count = 1 + (levels - 1) * width;
  for (std::size_t i = 0; i < count; ++i) {
    Node node = RandomNode(count);
    const std::size_t level = i == 0 ? 0 : 1 + (i - 1) / width;
    node.sentinel = node.sentinel && level + 1 == levels;
    node.wraps.clear();
    for (std::uint64_t wraps = level + 1 < levels ? 1 + Below(4) : 0; wraps > 0; --wraps) {
      node.wraps.push_back(static_cast<int>(1 + level * width + Below(width)));
    }
    graph.nodes.push_back(std::move(node));
  }
  return graph;
}

// Wide: two or three hundred errors, all straight below the examined one.
Graph RandomGraphs::Wide() {
  Graph graph;
  const std::size_t count = 200 + Below(120);
  for (std::size_t i = 0; i < count; ++i) {
    Node node = RandomNode(count);
    node.wraps.clear();
    node.sentinel = node.sentinel && i > 0;
    graph.nodes.push_back(std::move(node));
  }
  for (std::size_t i = 1; i < count; ++i) {
    graph.nodes[0].wraps.push_back(static_cast<int>(i));
  }
  return graph;
}

}  // namespace graph_model
