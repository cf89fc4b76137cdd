// A libFuzzer target: every input is read as a graph of wrapped errors (graph_model.h), and
// Matches() on it must agree with the model.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "graph_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const graph_model::Graph graph = graph_model::FromBytes(std::span(data, size));
  const std::string problems = graph_model::Check(graph, graph_model::Model(graph));
  if (!problems.empty()) {
    static_cast<void>(std::fputs((problems + "\n").c_str(), stderr));
    std::abort();
  }
  return 0;
}
