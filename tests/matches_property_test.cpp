// Matches() against the model of graph_model.h, on graphs of many shapes from a fixed seed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_model.h"
#include "sentinel/sentinel_errors.h"

namespace {

// How many graphs of each sort the model saw, so that the test shows that it met them all: deep
// ones and ones of many errors among them, past what a search keeps in place (256 errors), and
// past the 32 wraps at which matching once stopped.
struct Seen {
  int matching = 0;
  int not_matching = 0;
  int deep = 0;  // with an error reached only through more than 32 wraps
  int many = 0;  // with more than 256 errors reached

  void Count(const graph_model::Expected& expected) {
    ++(expected.matches ? matching : not_matching);
    deep += expected.deepest > 32 ? 1 : 0;
    many += expected.order.size() > 256 ? 1 : 0;
  }
};

TEST(MatchesPropertyTest, AgreesWithTheModelOnGraphsOfEveryShape) {
  constexpr int kGraphs = 4000;
  graph_model::RandomGraphs graphs(20261215);
  Seen seen;
  for (int i = 0; i < kGraphs; ++i) {
    const graph_model::Graph graph = graphs.Next();
    const graph_model::Expected expected = graph_model::Model(graph);
    ASSERT_EQ(graph_model::Check(graph, expected), "") << "graph " << i;
    seen.Count(expected);
  }
  EXPECT_GT(seen.matching, kGraphs / 10);
  EXPECT_GT(seen.not_matching, kGraphs / 10);
  EXPECT_GT(seen.deep, kGraphs / 100);
  EXPECT_GT(seen.many, kGraphs / 100);
}

TEST(MatchesPropertyTest, FirstMatchIsTheFirstTargetThatMatches) {
  constexpr int kGraphs = 2000;
  graph_model::RandomGraphs graphs(20261216);
  int found = 0;
  for (int i = 0; i < kGraphs; ++i) {
    const graph_model::Graph graph = graphs.Next();
    const std::vector<graph_model::Node> targets{graph.target, graphs.Target(), graphs.Target(),
                                                 graphs.Target()};
    ASSERT_EQ(graph_model::CheckFirstMatch(graph, targets), "") << "graph " << i;
    found += graph_model::Model(graph).matches ? 1 : 0;
  }
  EXPECT_GT(found, kGraphs / 10);  // the graphs are not all of one answer
}

}  // namespace
