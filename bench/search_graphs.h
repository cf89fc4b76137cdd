// Graphs of wrapped errors on which a search's cost could grow faster than the graph, and the
// plain breadth-first search that a match through them is held against.

#ifndef SENTINEL_MATCH_BENCH_SEARCH_GRAPHS_H_
#define SENTINEL_MATCH_BENCH_SEARCH_GRAPHS_H_

#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sentinel/sentinel_errors.h"

namespace search_graphs {

// An error that wraps nothing, as small as an error can be.
class Leaf final : public sentinel::ErrorKind<Leaf> {
 public:
  [[nodiscard]] std::string_view Error() const noexcept override { return "leaf"; }
};

// An error that wraps a list.
class Node final : public sentinel::ErrorKind<Node> {
 public:
  explicit Node(std::span<const sentinel::ErrorRef> wrapped) noexcept : wrapped_(wrapped) {}
  [[nodiscard]] std::string_view Error() const noexcept override { return "node"; }
  [[nodiscard]] std::span<const sentinel::ErrorRef> Wrapped() const noexcept override {
    return wrapped_;
  }

 private:
  std::span<const sentinel::ErrorRef> wrapped_;
};

// A graph, built once and kept where it was built: its errors refer to one another.
class Graph {
 public:
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph(Graph&&) = delete;
  Graph& operator=(const Graph&) = delete;
  Graph& operator=(Graph&&) = delete;
  ~Graph() = default;

  [[nodiscard]] const sentinel::ErrorValue& Root() const { return *root_; }

  // `length` nodes, each wrapping the next.
  static std::unique_ptr<Graph> Chain(std::size_t length) {
    auto graph = std::make_unique<Graph>();
    graph->lists_.resize(length);
    graph->nodes_.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
      graph->lists_[i].resize(1);
      graph->nodes_.emplace_back(graph->lists_[i]);
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
      graph->lists_[i][0] = graph->nodes_[i + 1];
    }
    graph->root_ = &graph->nodes_.front();
    return graph;
  }

  // `rungs` nodes, each wrapping the next and `leaves` leaves of its own, laid out
  // `leaf_stride` bytes apart, below a root that wraps every rung: down the rungs each is
  // reached first through more wraps than straight from the root, which a search depth first
  // would have to walk below again.
  static std::unique_ptr<Graph> Ladder(std::size_t rungs, std::size_t leaves,
                                       std::size_t leaf_stride = sizeof(Leaf)) {
    auto graph = std::make_unique<Graph>();
    graph->PlaceLeaves(rungs * leaves, leaf_stride);
    graph->lists_.resize(rungs + 1);
    graph->nodes_.reserve(rungs + 1);
    for (std::size_t i = 0; i <= rungs; ++i) {
      graph->lists_[i].resize(i < rungs ? leaves + 1 : rungs);
      graph->nodes_.emplace_back(graph->lists_[i]);
    }
    for (std::size_t i = 0; i < rungs; ++i) {
      std::vector<sentinel::ErrorRef>& list = graph->lists_[i];
      list[0] = i + 1 < rungs ? sentinel::ErrorRef{graph->nodes_[i + 1]} : sentinel::ErrorRef{};
      for (std::size_t k = 0; k < leaves; ++k) {
        list[1 + k] = *graph->placed_[i * leaves + k];
      }
      graph->lists_[rungs][i] = graph->nodes_[i];
    }
    graph->root_ = &graph->nodes_.back();
    return graph;
  }

  // A root that wraps `count` leaves laid out `stride` bytes apart.
  static std::unique_ptr<Graph> Strided(std::size_t count, std::size_t stride) {
    auto graph = std::make_unique<Graph>();
    graph->PlaceLeaves(count, stride);
    graph->lists_.resize(1);
    for (const Leaf* leaf : graph->placed_) {
      graph->lists_[0].emplace_back(*leaf);
    }
    graph->nodes_.emplace_back(graph->lists_[0]);
    graph->root_ = &graph->nodes_.front();
    return graph;
  }

  // A root that wraps `count` leaves laid out `stride` bytes apart, and then the last of them
  // `again` times more: one error reached late, and looked up over and over among the others.
  static std::unique_ptr<Graph> LateAgain(std::size_t count, std::size_t stride,
                                          std::size_t again) {
    std::unique_ptr<Graph> graph = Strided(count, stride);
    graph->lists_[0].insert(graph->lists_[0].end(), again, *graph->placed_.back());
    graph->nodes_.front() = Node(graph->lists_[0]);
    return graph;
  }

  // A root whose list has `length` entries: `distinct` leaves over and over, and every
  // `empty_every`-th entry an empty handle.
  static std::unique_ptr<Graph> LongList(std::size_t length, std::size_t distinct,
                                         std::size_t empty_every) {
    auto graph = std::make_unique<Graph>();
    graph->leaves_.resize(distinct);
    graph->lists_.resize(1);
    for (std::size_t i = 0; i < length; ++i) {
      graph->lists_[0].push_back(i % empty_every == 0
                                     ? sentinel::ErrorRef{}
                                     : sentinel::ErrorRef{graph->leaves_[i % distinct]});
    }
    graph->nodes_.emplace_back(graph->lists_[0]);
    graph->root_ = &graph->nodes_.front();
    return graph;
  }

 private:
  // `count` leaves, `stride` bytes apart, in storage of the graph's own.
  void PlaceLeaves(std::size_t count, std::size_t stride) {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays): left unwritten
    storage_ = std::make_unique_for_overwrite<std::byte[]>(count * stride);
    for (std::size_t i = 0; i < count; ++i) {
      placed_.push_back(new (storage_.get() + i * stride) Leaf);  // trivially destroyed
    }
  }

  std::vector<Leaf> leaves_;
  std::vector<const Leaf*> placed_;
  std::vector<std::vector<sentinel::ErrorRef>> lists_;
  std::vector<Node> nodes_;
  // Uninitialised, so that only the pages the leaves are placed in are touched.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-c-arrays,modernize-avoid-c-arrays)
  std::unique_ptr<std::byte[]> storage_;
  const sentinel::ErrorValue* root_ = nullptr;
};

// Matching as a plain breadth-first search would do it: the errors reached kept in a
// std::unordered_set, and each asked rules 2 and 3 when first reached.
inline bool BreadthFirstMatches(const sentinel::ErrorValue& err,
                                const sentinel::ErrorValue& target) {
  const auto matches_here = [&target](const sentinel::ErrorValue& examined) {
    return target.Equals(examined) || examined.Is(target);
  };
  if (matches_here(err)) {
    return true;
  }
  std::unordered_set<const sentinel::ErrorValue*> reached{&err};
  std::vector<const sentinel::ErrorValue*> queue{&err};
  for (std::size_t next = 0; next < queue.size(); ++next) {
    for (const sentinel::ErrorRef wrapped : queue[next]->Wrapped()) {
      if (!wrapped || !reached.insert(&*wrapped).second) {
        continue;
      }
      queue.push_back(&*wrapped);
      if (matches_here(*wrapped)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace search_graphs

#endif  // SENTINEL_MATCH_BENCH_SEARCH_GRAPHS_H_
