// internal/search.h: matching at one error, and the search through wrapped errors that Matches()
// and Find() make. Included by sentinel_errors.h, after the interface it declares; nothing here
// is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_SEARCH_H_
#define SENTINEL_ERRORS_INTERNAL_SEARCH_H_

#ifndef SENTINEL_ERRORS_H_
#error "internal/search.h is included by sentinel_errors.h; include that instead"
#endif

namespace sentinel::internal {

// Rules 2 and 3 of Matches() at one error.
constexpr bool MatchesHere(const ErrorValue& err, const ErrorValue& target) noexcept {
  if (target.Equals(err)) {
    return true;
  }
  const ErrorKindInfo& kind = err.KindInfo();
  // SentinelError's Is() would compare the same two texts again for a target of its own kind.
  return kind.overrides_is && !(kind.equality == Equality::kByText && err.IsSameKindAs(target)) &&
         err.Is(target);
}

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
// error first. They are found by address in a hash table of open addressing that is at most half
// full, so that reaching an error costs about the same whatever the addresses, and nothing is
// allocated. Only the table's bitmap of used slots is cleared when a search begins; the rest is
// written as the search fills it. (While compiling, addresses cannot be hashed, and the errors
// are looked through in turn.)
class Reached {
 public:
  // What reaching an error means for the search.
  enum class Outcome : unsigned char {
    kFirst,   // reached for the first time: it is asked, and its list is walked in turn
    kAgain,   // reached before, through no more wraps: nothing new lies below it
    kNoRoom,  // new, and there is no room for it: the search ends
  };

  // A search that has reached `examined`, and nothing else yet.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the rest is written as it fills
  constexpr explicit Reached(const ErrorValue& examined) noexcept {
    static_cast<void>(Reach(examined));
  }

  constexpr Outcome Reach(const ErrorValue& err) noexcept {
    if (std::is_constant_evaluated()) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (errors_[i] == &err) {
          return Outcome::kAgain;
        }
      }
      return Add(err);
    }
    std::size_t slot = Hash(err);
    for (; Used(slot); slot = (slot + 1) % kSlots) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC cannot see that a slot is read only once its bit says that it was written, and that it
// then holds the index of an error that was.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
      if (errors_[indices_[slot]] == &err) {
        return Outcome::kAgain;
      }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    const Outcome outcome = Add(err);
    if (outcome == Outcome::kFirst) {
      used_[slot / 64] |= std::uint64_t{1} << (slot % 64);
      indices_[slot] = static_cast<std::uint16_t>(count_ - 1);
    }
    return outcome;
  }

  // How many errors have been reached, and the one reached `index`-th.
  [[nodiscard]] constexpr std::size_t Count() const noexcept { return count_; }
  [[nodiscard]] constexpr const ErrorValue& operator[](std::size_t index) const noexcept {
    return *errors_[index];
  }

 private:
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

  [[nodiscard]] constexpr bool Used(std::size_t slot) const noexcept {
    return ((used_[slot / 64] >> (slot % 64)) & 1U) != 0;
  }

  // The address mixed by the finaliser of MurmurHash3, in which every bit of the address moves
  // about half of the bits of the result: errors laid out at any stride spread over the table.
  static std::size_t Hash(const ErrorValue& err) noexcept {
    auto bits = static_cast<std::uint64_t>(std::bit_cast<std::uintptr_t>(&err));
    bits ^= bits >> 33U;
    bits *= 0xFF51AFD7ED558CCDU;
    bits ^= bits >> 33U;
    bits *= 0xC4CEB93FE53A85CEU;
    bits ^= bits >> 33U;
    return static_cast<std::size_t>(bits % kSlots);
  }

  std::size_t count_ = 0;
  std::array<std::uint64_t, kSlots / 64> used_{};  // a bit for each slot
  std::array<std::uint16_t, kSlots> indices_;      // into errors_
  std::array<const ErrorValue*, kMaxErrorsExamined> errors_;
};

// The first error below `err` that `question` says yes to, nearest first and within the bounds
// that kMaxWrapDepth and kMaxErrorsExamined describe, or null. `err` itself is not asked. Each
// error is asked when it is first reached, and its list is walked when its turn in the queue
// comes: so every list is walked once, and the errors are reached through the fewest wraps.
constexpr const ErrorValue* SearchWrapped(const ErrorValue& err,
                                          const Question& question) noexcept {
  Reached reached{err};
  std::size_t depth = 0;      // wraps from `err` down to the error whose list is walked
  std::size_t level_end = 1;  // where the errors one wrap further down begin
  for (std::size_t next = 0; next < reached.Count(); ++next) {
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
    for (const ErrorRef wrapped : walked.Wrapped()) {
      if (!wrapped) {
        continue;
      }
      switch (reached.Reach(*wrapped)) {
        case Reached::Outcome::kFirst:
          if (question.Ask(*wrapped)) {
            return &*wrapped;
          }
          break;
        case Reached::Outcome::kAgain:
          break;
        case Reached::Outcome::kNoRoom:
          return nullptr;
      }
    }
  }
  return nullptr;
}

// The question that Matches() asks of each error it reaches: rules 2 and 3.
class MatchesTarget final : public Question {
 public:
  constexpr explicit MatchesTarget(const ErrorValue& target) noexcept : target_(target) {}
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return MatchesHere(err, target_);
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

// Matches() for two errors, neither empty, of any kinds. Kept out of line, so that what
// Matches() decides inline stays small.
[[gnu::noinline]] constexpr bool MatchesAnyKind(const ErrorValue& err,
                                                const ErrorValue& target) noexcept {
  if (MatchesHere(err, target)) {
    return true;
  }
  const auto matches_wrapped = err.KindInfo().matches_wrapped;
  return matches_wrapped != nullptr && matches_wrapped(err, target);
}

}  // namespace sentinel::internal

#endif  // SENTINEL_ERRORS_INTERNAL_SEARCH_H_
