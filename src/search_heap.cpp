// The heap that a search through wrapped errors moves to past the errors it keeps in place. Apart
// from sentinel_errors.cpp, so that a program whose kinds wrap nothing, which never searches,
// links no allocator.

// The library's own code serves checked and unchecked code alike, and is built unchecked.
#define SENTINEL_INTERNAL_LIBRARY_SOURCE

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>

#include "sentinel/sentinel_errors.h"

namespace sentinel {
inline namespace v1 {
namespace internal {

// NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic,*-reinterpret-cast): the heap's
// errors and table are arrays in one allocation
bool Reached::Grow() noexcept {
  // One allocation holds the errors, then a control word for each group of slots, then an index
  // for each slot, two slots for each error.
  const std::size_t capacity = 2 * capacity_;
  const std::size_t slots = 2 * capacity;
  const std::size_t groups = slots / kGroupSlots;
  // A 32-bit index, and a group picked from 32 bits of the hash, hold twice as many as this.
  constexpr std::size_t kMostErrors = std::size_t{1} << 31U;
  if (capacity > kMostErrors) {
    return false;
  }
  static_assert(alignof(std::uint64_t) <= alignof(const ErrorValue*) || sizeof(void*) < 8);
  // NOLINTBEGIN(bugprone-sizeof-expression): the errors are an array of pointers
  void* const storage =
      ::operator new(capacity * sizeof(const ErrorValue*) + groups * sizeof(std::uint64_t) +
                         slots * sizeof(std::uint32_t),
                     std::nothrow);
  // NOLINTEND(bugprone-sizeof-expression)
  if (storage == nullptr) {
    return false;
  }
  auto* const errors = static_cast<const ErrorValue**>(storage);
  auto* const control = reinterpret_cast<std::uint64_t*>(errors + capacity);
  auto* const index = reinterpret_cast<std::uint32_t*>(control + groups);
  for (std::size_t i = 0; i < count_; ++i) {
    errors[i] = errors_[i];
  }
  for (std::size_t group = 0; group < groups; ++group) {
    control[group] = kLowBits * kFree;
  }
  if (errors_ != in_place_.data()) {
    FreeHeap();
  }
  errors_ = errors;
  capacity_ = capacity;
  table_ = {control, in_place_index_.data(), index, groups};
  for (std::size_t i = 0; i < count_; ++i) {
    const std::uint64_t hash = Hash(*errors_[i]);
    Occupy(Locate(*errors_[i], hash).slot, hash, i);
  }
  return true;
}
// NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic,*-reinterpret-cast)

void Reached::FreeHeap() noexcept { ::operator delete(static_cast<void*>(errors_)); }

namespace {

// The errors that a walk without memory keeps of its path: those that wrap more than one error,
// whose lists it comes back to. Errors that wrap one are passed through and not kept.
constexpr std::size_t kMostBranchesOnAPath = 256;

// The next error that is there in `list`, from `from` on, and its index; or list.size().
std::size_t NextThere(std::span<const ErrorRef> list, std::size_t from) noexcept {
  while (from < list.size() && !list[from]) {
    ++from;
  }
  return from;
}

// One walk to a bound on the depth: every path from `root` of at most `bound` wraps, depth first
// in list order, asking each error it comes to that `reached` does not hold. A path that comes
// back to an error on it ends there: a loop is found among the branches the walk keeps, and,
// along errors that each wrap one, by Brent's method, which keeps one error more. Depth first in
// list order comes to the errors of each depth in the order in which a search nearest first
// would, so the error found at the least depth, the first there, is the one that search finds.
class WalkToBound {
 public:
  WalkToBound(const ErrorValue& root, std::size_t bound, const Question& question,
              const Reached& reached) noexcept
      : question_(question),
        reached_(reached),
        nearest_(question.WantsNearest()),
        bound_(bound),
        at_(&root),
        kept_(&root) {}

  // What the walk found: the error that said yes (the nearest, where the question wants it), and
  // whether some path went on past the bound.
  struct Walked {
    const ErrorValue* found = nullptr;
    bool cut = false;
  };
  Walked Walk() noexcept {
    while ((found_ == nullptr || nearest_) && (Down() || Across())) {
    }
    return {found_, cut_};
  }

 private:
  // Where the walk is, on an error that wraps several: the error, how far along its list the walk
  // has come, and how deep the error is.
  struct Branch {
    const ErrorValue* err;
    std::size_t next;
    std::size_t depth;
  };

  // Whether a path whose error at `depth` is the last may yet find a nearer error.
  [[nodiscard]] bool MayGoOn(std::size_t depth) const noexcept {
    return found_ == nullptr || depth + 1 < found_depth_;
  }

  // Starts Brent's count again from `err`, which the walk has just come to, or come back to.
  void KeepForLoops(const ErrorValue& err) noexcept {
    kept_ = &err;
    steps_ = 0;
    power_ = 1;
  }

  // Comes to `next`, one deeper than `from_depth`, and asks it: false where the path ends there,
  // on an error it came to before.
  bool ComeTo(const ErrorValue& next, std::size_t from_depth) noexcept {
    if (&next == kept_) {
      return false;
    }
    for (std::size_t i = 0; i < on_path_; ++i) {
      if (branches_.at(i).err == &next) {
        return false;
      }
    }
    if (!reached_.Holds(next) && question_.Ask(next) && MayGoOn(from_depth)) {
      found_ = &next;
      found_depth_ = from_depth + 1;
    }
    at_ = &next;
    depth_ = from_depth + 1;
    return true;
  }

  // Down from where the walk is to the first error of its list: false where the path ends here.
  bool Down() noexcept {
    const std::span<const ErrorRef> list =
        at_->KindInfo().matches_wrapped == nullptr ? std::span<const ErrorRef>{} : at_->Wrapped();
    const std::size_t first = NextThere(list, 0);
    if (first == list.size() || !MayGoOn(depth_)) {
      return false;
    }
    if (depth_ == bound_) {
      cut_ = true;
      return false;
    }
    const bool branch = NextThere(list, first + 1) < list.size();
    if (branch) {
      if (on_path_ == branches_.size()) {
        return false;  // not followed past the branches the walk can keep
      }
      branches_.at(on_path_++) = {at_, first, depth_};
      KeepForLoops(*at_);
    }
    if (!ComeTo(*list[first], depth_)) {
      return false;
    }
    if (!branch && ++steps_ == power_) {
      kept_ = at_;
      steps_ = 0;
      power_ *= 2;
    }
    return true;
  }

  // Back up to the nearest branch with an error left in its list, and on to that error: false
  // where none is left, and the walk is done.
  bool Across() noexcept {
    while (on_path_ > 0) {
      Branch& branch = branches_.at(on_path_ - 1);
      const std::span<const ErrorRef> list = branch.err->Wrapped();
      branch.next = NextThere(list, branch.next + 1);
      if (branch.next == list.size() || !MayGoOn(branch.depth)) {
        --on_path_;
        continue;
      }
      KeepForLoops(*branch.err);
      if (ComeTo(*list[branch.next], branch.depth)) {
        return true;
      }
    }
    return false;
  }

  const Question& question_;
  const Reached& reached_;
  const bool nearest_;
  const std::size_t bound_;
  std::array<Branch, kMostBranchesOnAPath> branches_{};
  std::size_t on_path_ = 0;
  const ErrorValue* at_;
  std::size_t depth_ = 0;
  // Brent's state along errors that each wrap one: the error kept, the steps since, and how many
  // steps until the next is kept.
  const ErrorValue* kept_;
  std::size_t steps_ = 0;
  std::size_t power_ = 1;
  const ErrorValue* found_ = nullptr;
  std::size_t found_depth_ = 0;
  bool cut_ = false;
};

}  // namespace

// The bound doubles until a walk finds what was asked, where any will do, or finds it without
// having had to stop early on its nearest (a nearer one would lie within the bound), or finds
// no path cut short. A path with more branches than the walk keeps is not followed past them.
const ErrorValue* SearchWithoutMemory(const ErrorValue& root, const Question& question,
                                      const Reached& reached) noexcept {
  constexpr std::size_t kMost = std::numeric_limits<std::size_t>::max();
  for (std::size_t bound = 16;; bound = bound > kMost / 2 ? kMost : 2 * bound) {
    const WalkToBound::Walked walked = WalkToBound(root, bound, question, reached).Walk();
    if (walked.found != nullptr || !walked.cut || bound == kMost) {
      return walked.found;
    }
  }
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel
