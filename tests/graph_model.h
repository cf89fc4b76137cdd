// Graphs of wrapped errors, described as data and built from real errors, and a model of what
// matching one must give, written from the rules alone: the errors are examined nearest first,
// each list in its order, each error once, at any depth and however many; an error matches when
// one of those matches by rule 2 or 3. The fuzz target and the property test both check Matches()
// and Find() against it.

#ifndef SENTINEL_MATCH_TESTS_GRAPH_MODEL_H_
#define SENTINEL_MATCH_TESTS_GRAPH_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace graph_model {

// A GraphError's Is(): no to every target, yes to every target, or yes to a target with its text.
enum class IsAnswer : std::uint8_t { kNo, kYes, kSameText };

// One error of a graph: a SentinelError, which wraps nothing, or a GraphError, equal to the
// GraphErrors with its value, with an Is() as `is` says and a list of the errors it wraps.
struct Node {
  bool sentinel = false;
  std::size_t text = 0;  // into kTexts
  int value = 0;
  IsAnswer is = IsAnswer::kNo;
  std::vector<int> wraps;  // indices of nodes; a negative one is an empty handle
};

// The texts that errors of a graph have: two sentinels', one that differs from a sentinel's in
// case alone, and none.
inline constexpr std::size_t kTextCount = 4;
std::string_view Text(std::size_t index);

// A graph: nodes[0] is the examined error, and `target` wraps nothing.
struct Graph {
  std::vector<Node> nodes;
  Node target;
};

// What the model expects of matching nodes[0] against the target.
struct Expected {
  // The nodes that nodes[0] reaches, in the order a search reaches them: nodes[0] first, then
  // nearest first, each node's list in its order, each node once.
  std::vector<std::size_t> order;
  std::size_t deepest = 0;  // the most wraps by which a node is reached, through the fewest ways
  bool matches = false;     // whether one of them matches
};
Expected Model(const Graph& graph);

// Builds the graph from real errors, matches nodes[0] against the target, and checks against the
// model the result and, unless told to check results alone, exactly whose Is() was asked, in
// what order; then finds the nearest sentinel among nodes[0] and what it wraps, and checks that
// too. Returns what disagrees, or nothing.
enum class Asks : bool { kEachOnceInOrder, kAny };
std::string Check(const Graph& graph, const Expected& expected, Asks asks = Asks::kEachOnceInOrder);

// Builds the graph and each of `targets`, and checks that FirstMatch() of nodes[0] and the targets
// gives what asking Matches() of each target in turn gives, and what the model gives for each.
// Returns what disagrees, or nothing.
std::string CheckFirstMatch(const Graph& graph, const std::vector<Node>& targets);

// A graph read from fuzzer input: every input gives one.
Graph FromBytes(std::span<const std::uint8_t> bytes);

// A random graph of one of several shapes (loops, shared errors, chains tens of errors deep,
// wide and layered graphs of hundreds), from a generator of its own that gives the same graphs
// everywhere.
class RandomGraphs {
 public:
  explicit RandomGraphs(std::uint64_t seed) : state_(seed) {}
  Graph Next();
  Node Target();  // an error to match graphs against, which wraps nothing

 private:
  std::size_t Below(std::size_t bound);  // uniform enough in [0, bound)
  Node RandomNode(std::size_t node_count);
  Graph Small();
  Graph Chain();
  Graph Levels();
  Graph Wide();

  std::uint64_t state_;
};

}  // namespace graph_model

#endif  // SENTINEL_MATCH_TESTS_GRAPH_MODEL_H_
