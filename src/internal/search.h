// internal/search.h: matching at one error, and the search through wrapped errors that Matches()
// and Find() make. Included by sentinel_errors.h, after the interface it declares; nothing here
// is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_SEARCH_H_
#define SENTINEL_ERRORS_INTERNAL_SEARCH_H_

#ifndef SENTINEL_ERRORS_H_
#error "internal/search.h is included by sentinel_errors.h; include that instead"
#endif

namespace sentinel::internal {

// Rules 2 and 3 of Matches() at one error whose kind can match by them (CanMatchHere()).
constexpr bool MatchesHere(const ErrorValue& err, const ErrorValue& target) noexcept {
  if (target.Equals(err)) {
    return true;
  }
  const ErrorKindInfo& kind = err.KindInfo();
  if (!kind.overrides_is && kind.counts_as.empty()) {
    return false;  // nothing for rule 3 to ask
  }
  // SentinelError's Is() would compare the same two texts again for a target of its own kind,
  // and it declares nothing that it counts as.
  if (kind.equality == Equality::kByText && err.IsSameKindAs(target)) {
    return false;
  }
  // Rule 3, as MatchesByRule3() asks it, with what the kind declares looked through here: this
  // code is out of line already.
  for (const ErrorValue* counted_as : kind.counts_as) {  // NOLINT(readability-use-anyofallof)
    if (counted_as == &target || target.Equals(*counted_as)) {
      return true;
    }
  }
  return kind.overrides_is && err.Is(target);
}

// Whether an error of this kind can match anything by rules 2 and 3: if not, neither rule is
// asked, and no target can make them say yes. A kind without equality equals nothing, whatever
// the target's kind.
constexpr bool CanMatchHere(const ErrorKindInfo& kind) noexcept { return kind.can_match_here; }

// Question
//
// What a search through wrapped errors asks of each error it reaches.
class Question {
 public:
  [[nodiscard]] virtual constexpr bool Ask(const ErrorValue& err) const noexcept = 0;

 protected:
  constexpr ~Question() = default;
};

// Reached
//
// The errors that one search has reached, in the order it reached them, which is also the queue
// of errors whose lists are still to be walked: at most kMaxErrorsExamined of them, the examined
// error first. While they are few they are looked through in turn, which most searches never
// outgrow; beyond that they are found by address in a hash table of open addressing that is at
// most half full, so that reaching an error costs about the same whatever the addresses, and
// nothing is allocated. The table is cleared and filled only once it is needed. (While
// compiling, addresses cannot be hashed, and the errors are always looked through in turn.)
class Reached {
 public:
  // What reaching an error means for the search.
  enum class Outcome : unsigned char {
    kFirst,   // reached for the first time: it is asked, and its list is walked in turn
    kAgain,   // reached before, through no more wraps: nothing new lies below it
    kNoRoom,  // new, and there is no room for it: the search ends
  };

  // A search that has reached the errors of `first`, in order, and nothing else yet: no more
  // than are looked through in turn.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the rest is written as it fills
  constexpr explicit Reached(std::span<const ErrorValue* const> first) noexcept
      : count_(first.size()) {
    for (std::size_t i = 0; i < first.size(); ++i) {
      errors_[i] = first[i];
    }
  }

  constexpr Outcome Reach(const ErrorValue& err) noexcept {
    if (ConstantEvaluated() || count_ <= kFew) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (errors_[i] == &err) {
          return Outcome::kAgain;
        }
      }
      if (ConstantEvaluated() || count_ < kFew) {
        return Add(err);
      }
      Index();
    }
    return ReachIndexed(err);
  }

  // How many errors have been reached, and the one reached `index`-th.
  [[nodiscard]] constexpr std::size_t Count() const noexcept { return count_; }
  [[nodiscard]] constexpr const ErrorValue& operator[](std::size_t index) const noexcept {
    return *errors_[index];
  }

 private:
  static constexpr std::size_t kFew = 8;  // looked through in turn, at most
  static constexpr int kSlotBits = 9;
  static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
  static_assert(kSlots >= 2 * kMaxErrorsExamined);

  constexpr Outcome Add(const ErrorValue& err) noexcept {
    if (count_ == kMaxErrorsExamined) {
      return Outcome::kNoRoom;
    }
    errors_[count_++] = &err;
    return Outcome::kFirst;
  }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC cannot see that the table is read only once Index() has cleared it, and a slot only once
// its bit says that it holds the index of an error reached.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

  // Fills the table with the errors reached so far, from then on the way they are found.
  void Index() noexcept {
    used_.fill(0);
    for (std::size_t i = 0; i < count_; ++i) {
      std::size_t slot = Hash(*errors_[i]);
      while (Used(slot)) {
        slot = (slot + 1) % kSlots;
      }
      Occupy(slot, i);
    }
  }

  Outcome ReachIndexed(const ErrorValue& err) noexcept {
    std::size_t slot = Hash(err);
    for (; Used(slot); slot = (slot + 1) % kSlots) {
      if (errors_[indices_[slot]] == &err) {
        return Outcome::kAgain;
      }
    }
    const Outcome outcome = Add(err);
    if (outcome == Outcome::kFirst) {
      Occupy(slot, count_ - 1);
    }
    return outcome;
  }

  [[nodiscard]] bool Used(std::size_t slot) const noexcept {
    return ((used_[slot / 64] >> (slot % 64)) & 1U) != 0;
  }

  void Occupy(std::size_t slot, std::size_t index) noexcept {
    used_[slot / 64] |= std::uint64_t{1} << (slot % 64);
    indices_[slot] = static_cast<std::uint16_t>(index);
  }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // The address mixed by the finaliser of MurmurHash3, in which every bit of the address moves
  // about half of the bits of the result: errors laid out at any stride spread over the table.
  static std::size_t Hash(const ErrorValue& err) noexcept {
    std::uint64_t bits = std::bit_cast<std::uintptr_t>(&err);  // widened where it is narrower
    bits ^= bits >> 33U;
    bits *= 0xFF51AFD7ED558CCDU;
    bits ^= bits >> 33U;
    bits *= 0xC4CEB93FE53A85CEU;
    bits ^= bits >> 33U;
    return static_cast<std::uint16_t>(bits % kSlots);  // which every std::size_t holds
  }

  std::size_t count_;
  std::array<std::uint64_t, kSlots / 64> used_;  // a bit for each slot
  std::array<std::uint16_t, kSlots> indices_;    // into errors_
  std::array<const ErrorValue*, kMaxErrorsExamined> errors_;
};

// The search below a chain of errors that each wrap one error: `chain`, whose first is the
// examined error and each of whose errors wraps the next, all of them asked already, and the
// list of the last of them, `last_list`, which is walked first. Each error of the chain is a
// level of its own. Kept out of line, with the table that it needs, so that a search that stays
// within a short chain never sets up that table.
[[gnu::noinline]] constexpr const ErrorValue* SearchBelowChain(
    std::span<const ErrorValue* const> chain, std::span<const ErrorRef> last_list,
    const Question& question) noexcept {
  Reached reached{chain};
  std::size_t depth = chain.size() - 1;  // wraps from the examined error down to `next`
  std::size_t level_end = chain.size();  // where the errors one wrap further down begin
  for (std::size_t next = chain.size() - 1; next < reached.Count(); ++next) {
    if (next == level_end) {
      if (++depth == kMaxWrapDepth) {
        return nullptr;
      }
      level_end = reached.Count();
    }
    const ErrorValue& walked = reached[next];
    if (walked.KindInfo().matches_wrapped == nullptr) {
      continue;  // it wraps nothing
    }
    for (const ErrorRef wrapped : next == chain.size() - 1 ? last_list : walked.Wrapped()) {
      if (!wrapped) {
        continue;
      }
      const Reached::Outcome outcome = reached.Reach(*wrapped);
      if (outcome == Reached::Outcome::kNoRoom) {
        return nullptr;
      }
      if (outcome == Reached::Outcome::kFirst && question.Ask(*wrapped)) {
        return &*wrapped;
      }
    }
  }
  return nullptr;
}

// The first error below `err` that `question` says yes to, nearest first and within the bounds
// that kMaxWrapDepth and kMaxErrorsExamined describe, or null. `err` itself is not asked. Each
// error is asked when it is first reached, and its list is walked when its turn in the queue
// comes: so every list is walked once, and the errors are reached through the fewest wraps.
//
// Most errors wrap one error, which wraps one or none in turn: such a chain is followed without
// a table of the errors reached, for as long as it is short, and with `question` asked directly
// rather than through its interface.
template <std::derived_from<Question> Asked>
constexpr const ErrorValue* SearchWrapped(const ErrorValue& err, const Asked& question) noexcept {
  constexpr std::size_t kShortChain = 8;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): written as the chain grows
  std::array<const ErrorValue*, kShortChain> chain;
  chain[0] = &err;
  std::size_t length = 1;
  std::span<const ErrorRef> list = err.Wrapped();
  while (list.size() == 1 && length < chain.size()) {
    if (!list.front()) {
      return nullptr;
    }
    const ErrorValue& next = *list.front();
    for (std::size_t i = 0; i < length; ++i) {
      if (chain[i] == &next) {
        return nullptr;  // a loop: nothing new lies below
      }
    }
    if (question.Ask(next)) {
      return &next;
    }
    if (next.KindInfo().matches_wrapped == nullptr) {
      return nullptr;
    }
    chain[length++] = &next;
    list = next.Wrapped();
  }
  if (list.empty()) {
    return nullptr;
  }
  return SearchBelowChain(std::span(chain).first(length), list, question);
}

// The question that Matches() asks of each error it reaches: rules 2 and 3.
class MatchesTarget final : public Question {
 public:
  constexpr explicit MatchesTarget(const ErrorValue& target) noexcept : target_(target) {}
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return CanMatchHere(err.KindInfo()) && MatchesHere(err, target_);
  }

 private:
  const ErrorValue& target_;
};

constexpr bool MatchesWrapped(const ErrorValue& err, const ErrorValue& target) noexcept {
  return SearchWrapped(err, MatchesTarget{target}) != nullptr;
}

// The question that Find<Kind>() asks of each error it reaches.
template <class Kind>
class OfKind final : public Question {
 public:
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return IsOfKind<Kind>(err);
  }
};

// The nearest error of kind Kind below `err`, for Find(): out of line, so that the caller's code
// stays small and the search's own is laid out for the search alone.
template <class Kind>
[[gnu::noinline]] constexpr const ErrorValue* FindBelow(const ErrorValue& err) noexcept {
  return SearchWrapped(err, OfKind<Kind>{});
}

// The question that FirstMatch() asks of each error it reaches: which of the targets before the
// first found so far it matches. The search ends when the first target is found.
class FirstOfTargets final : public Question {
 public:
  constexpr explicit FirstOfTargets(std::span<const ErrorRef> targets) noexcept
      : targets_(targets), found_(targets.size()) {}

  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    if (CanMatchHere(err.KindInfo())) {
      for (std::size_t i = 0; i < found_; ++i) {
        if (targets_[i] && MatchesHere(err, *targets_[i])) {
          found_ = i;
          break;
        }
      }
    }
    return found_ == 0;
  }

  [[nodiscard]] constexpr std::optional<std::size_t> Found() const noexcept {
    return found_ < targets_.size() ? std::optional<std::size_t>(found_) : std::nullopt;
  }

 private:
  std::span<const ErrorRef> targets_;
  mutable std::size_t found_;  // the first target matched so far, or past the last
};

// Matches() for two errors, neither empty, of any kinds. Kept out of line, so that what
// Matches() decides inline stays small.
[[gnu::noinline]] constexpr bool MatchesAnyKind(const ErrorValue& err,
                                                const ErrorValue& target) noexcept {
  if (CanMatchHere(err.KindInfo()) && MatchesHere(err, target)) {
    return true;
  }
  const auto matches_wrapped = err.KindInfo().matches_wrapped;
  return matches_wrapped != nullptr && matches_wrapped(err, target);
}

}  // namespace sentinel::internal

#endif  // SENTINEL_ERRORS_INTERNAL_SEARCH_H_
