// internal/search.h: matching at one error, and the search through wrapped errors that Matches()
// and Find() make. Included by sentinel_errors.h, after the interface it declares; nothing here
// is part of that interface.

#ifndef SENTINEL_ERRORS_INTERNAL_SEARCH_H_
#define SENTINEL_ERRORS_INTERNAL_SEARCH_H_

#ifndef SENTINEL_ERRORS_H_
#error "internal/search.h is included by sentinel_errors.h; include that instead"
#endif

namespace sentinel {
inline namespace v1 {
namespace internal {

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

// Whether an error of this kind can match another error than itself by rules 2 and 3: if not,
// neither rule is asked, and no target but the error itself (IsTheTarget()) can make them say
// yes. A kind without equality equals nothing, whatever the target's kind.
constexpr bool CanMatchHere(const ErrorKindInfo& kind) noexcept { return kind.can_match_here; }

// Rules 2 and 3 of Matches() at one error of any kind.
constexpr bool MatchesAt(const ErrorValue& err, const ErrorValue& target) noexcept {
  return CanMatchHere(err.KindInfo()) ? MatchesHere(err, target) : IsTheTarget(err, target);
}

// Question
//
// What a search through wrapped errors asks of each error it reaches.
class Question {
 public:
  [[nodiscard]] virtual constexpr bool Ask(const ErrorValue& err) const noexcept = 0;
  // Whether the answer is the nearest error that says yes (Find()), rather than any (Matches()
  // and FirstMatch(), which ask until one says yes).
  [[nodiscard]] virtual constexpr bool WantsNearest() const noexcept { return false; }

 protected:
  constexpr ~Question() = default;
};

SENTINEL_RAW_MEMORY_BEGIN

// Reached
//
// The errors that one search has reached, in the order it reached them, which is also the queue
// of errors whose lists are still to be walked, the examined error first; as many as the search
// reaches. While they are few they are looked through in turn, which most searches never
// outgrow. Beyond that they are found by address in a hash table: groups of eight slots, each
// with a control byte that holds seven bits of the address's hash, or says the slot is free, so
// that one load and a few operations test eight slots at once. The first kInPlace errors, and a
// table at most four fifths full, are kept in the object itself, so that a search that reaches no
// more allocates nothing and its stack stays small; past that, both move to the heap, where the
// table is at most half full, and grow there, doubling. (While compiling, addresses cannot be
// hashed, and the errors are looked through in turn.)
class Reached {
 public:
  // What reaching an error means for the search.
  enum class Outcome : unsigned char {
    kFirst,   // reached for the first time: it is asked, and its list is walked in turn
    kAgain,   // reached before: nothing new lies below it
    kNoRoom,  // new, and there was not the memory to keep it: the search goes on without
  };

  // A search that has reached the errors of `first`, in order, and nothing else yet: no more
  // than are looked through in turn.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the rest is written as it fills
  constexpr explicit Reached(std::span<const ErrorValue* const> first) noexcept
      : count_(first.size()) {
    for (std::size_t i = 0; i < first.size(); ++i) {
      in_place_[i] = first[i];
    }
  }
  Reached(const Reached&) = delete;
  Reached& operator=(const Reached&) = delete;
  Reached(Reached&&) = delete;
  Reached& operator=(Reached&&) = delete;
  constexpr ~Reached() {
    if (errors_ != in_place_.data()) {
      if (ConstantEvaluated()) {
        delete[] errors_;
      } else {
        FreeHeap();
      }
    }
  }

  constexpr Outcome Reach(const ErrorValue& err) noexcept {
    if (ConstantEvaluated()) {
      return ReachWhileCompiling(err);
    }
    if (count_ <= kFew) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (in_place_[i] == &err) {
          return Outcome::kAgain;
        }
      }
      if (count_ < kFew) {
        in_place_[count_++] = &err;
        return Outcome::kFirst;
      }
      IndexInPlace();
    }
    return ReachIndexed(err);
  }

  // How many errors have been reached, and the one reached `index`-th.
  [[nodiscard]] constexpr std::size_t Count() const noexcept { return count_; }

  // Whether `err` has been reached, and so asked. Only at run time.
  [[nodiscard]] bool Holds(const ErrorValue& err) const noexcept {
    if (count_ <= kFew) {
      for (std::size_t i = 0; i < count_; ++i) {
        if (in_place_[i] == &err) {
          return true;
        }
      }
      return false;
    }
    return Locate(err, Hash(err)).found;
  }
  [[nodiscard]] constexpr const ErrorValue& operator[](std::size_t index) const noexcept {
    return *errors_[index];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  }

 private:
  static constexpr std::size_t kFew = 8;        // looked through in turn, at most
  static constexpr std::size_t kInPlace = 256;  // kept in the object, at most
  static constexpr std::size_t kGroupSlots = 8;
  static constexpr std::uint64_t kLowBits = 0x0101010101010101U;
  static constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  static constexpr std::uint8_t kFree = 0x80;  // a control byte's; a used one is below 0x80

  // The table: a control byte for each slot, eight to a word, one word to a group; and for each
  // slot the index of its error in errors_, as a byte in place and a 32-bit word on the heap.
  struct Table {
    std::uint64_t* control;
    std::uint8_t* in_place_index;
    std::uint32_t* heap_index;
    std::size_t groups;
  };

  // The address mixed by the finaliser of MurmurHash3, in which every bit of the address moves
  // about half of the bits of the result: errors laid out at any stride spread over the table.
  // Its low seven bits are the control byte's, and its top 32 bits pick the group.
  static std::uint64_t Hash(const ErrorValue& err) noexcept {
    // NOLINTNEXTLINE(modernize-use-auto): 64 bits, the address's widened where it has fewer
    std::uint64_t bits = std::bit_cast<std::uintptr_t>(&err);
    bits ^= bits >> 33U;
    bits *= 0xFF51AFD7ED558CCDU;
    bits ^= bits >> 33U;
    bits *= 0xC4CEB93FE53A85CEU;
    bits ^= bits >> 33U;
    return bits;
  }
  static constexpr std::uint64_t TagOf(std::uint64_t hash) noexcept { return hash & 0x7FU; }
  [[nodiscard]] std::size_t GroupOf(std::uint64_t hash) const noexcept {
    // Below table_.groups, which is far below 2^32.
    return static_cast<std::uint32_t>(((hash >> 32U) * table_.groups) >> 32U);
  }
  [[nodiscard]] std::size_t NextGroup(std::size_t group) const noexcept {
    return group + 1 == table_.groups ? 0 : group + 1;
  }

  // The bytes of a group whose control byte is `tag` have their high bit set in what this gives,
  // and those of others may too, just above one that is; each is checked.
  static constexpr std::uint64_t MaybeTagged(std::uint64_t group, std::uint64_t tag) noexcept {
    const std::uint64_t differs = group ^ (kLowBits * tag);
    return (differs - kLowBits) & ~differs & kHighBits;
  }

  // Which byte of a group is the lowest whose high bit `bits` has set.
  static constexpr std::size_t FirstByte(std::uint64_t bits) noexcept {
    return static_cast<std::size_t>(std::countr_zero(bits)) / 8U;
  }

  [[nodiscard]] std::size_t IndexAt(std::size_t slot) const noexcept {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): slots of the table
    return table_.heap_index != nullptr ? table_.heap_index[slot] : table_.in_place_index[slot];
  }

  // Takes the free slot `slot` for the error reached `index`-th, with its hash `hash`.
  // NOLINTNEXTLINE(readability-make-member-function-const): it writes the object's own table
  void Occupy(std::size_t slot, std::uint64_t hash, std::size_t index) noexcept {
    // NOLINTBEGIN(cppcoreguidelines-pro-bounds-pointer-arithmetic): slots of the table
    std::uint64_t& group = table_.control[slot / kGroupSlots];
    group &= ~(std::uint64_t{0xFF} << (8 * (slot % kGroupSlots)));
    group |= TagOf(hash) << (8 * (slot % kGroupSlots));
    if (table_.heap_index != nullptr) {
      table_.heap_index[slot] = static_cast<std::uint32_t>(index);
    } else {
      table_.in_place_index[slot] = static_cast<std::uint8_t>(index);
    }
    // NOLINTEND(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  }

  // The slot that holds `err`, or else the free slot where it goes, and whether it was there.
  struct Probe {
    std::size_t slot;
    bool found;
  };
  [[nodiscard]] Probe Locate(const ErrorValue& err, std::uint64_t hash) const noexcept {
    const std::uint64_t tag = TagOf(hash);
    for (std::size_t group = GroupOf(hash);; group = NextGroup(group)) {
      // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): a group of the table
      const std::uint64_t control = table_.control[group];
      for (std::uint64_t maybe = MaybeTagged(control, tag); maybe != 0; maybe &= maybe - 1) {
        const std::size_t slot = group * kGroupSlots + FirstByte(maybe);
        if (errors_[IndexAt(slot)] == &err) {  // NOLINT(*-pointer-arithmetic)
          return {slot, true};
        }
      }
      if (const std::uint64_t free = control & kHighBits; free != 0) {
        return {group * kGroupSlots + FirstByte(free), false};
      }
    }
  }

  // The table in place, filled with the errors reached so far, from then on the way they are
  // found.
  void IndexInPlace() noexcept {
    in_place_control_.fill(kLowBits * kFree);
    table_ = {in_place_control_.data(), in_place_index_.data(), nullptr, in_place_control_.size()};
    for (std::size_t i = 0; i < count_; ++i) {
      const std::uint64_t hash = Hash(*in_place_[i]);
      Occupy(Locate(*in_place_[i], hash).slot, hash, i);
    }
  }

  Outcome ReachIndexed(const ErrorValue& err) noexcept {
    const std::uint64_t hash = Hash(err);
    Probe probe = Locate(err, hash);
    if (probe.found) {
      return Outcome::kAgain;
    }
    if (count_ == capacity_) {
      if (!Grow()) {
        return Outcome::kNoRoom;
      }
      probe = Locate(err, hash);  // its free slot in the grown table
    }
    errors_[count_] = &err;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    Occupy(probe.slot, hash, count_);
    ++count_;
    return Outcome::kFirst;
  }

  // Moves the errors and the table to the heap, or to twice the room there, without throwing.
  // False if there is not the memory. In search_heap.cpp.
  SENTINEL_API bool Grow() noexcept;
  SENTINEL_API void FreeHeap() noexcept;

  constexpr Outcome ReachWhileCompiling(const ErrorValue& err) {
    for (std::size_t i = 0; i < count_; ++i) {
      if (errors_[i] == &err) {  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
        return Outcome::kAgain;
      }
    }
    if (count_ == capacity_) {
      // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): freed before compiling ends
      const auto** const more = new const ErrorValue*[2 * capacity_];
      for (std::size_t i = 0; i < count_; ++i) {
        more[i] = errors_[i];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
      }
      if (errors_ != in_place_.data()) {
        delete[] errors_;
      }
      errors_ = more;
      capacity_ *= 2;
    }
    errors_[count_++] = &err;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    return Outcome::kFirst;
  }

  std::array<const ErrorValue*, kInPlace> in_place_;
  std::size_t count_;
  std::size_t capacity_ = kInPlace;
  const ErrorValue** errors_ = in_place_.data();
  Table table_{};
  std::array<std::uint64_t, 5 * kInPlace / 4 / kGroupSlots> in_place_control_;
  std::array<std::uint8_t, 5 * kInPlace / 4> in_place_index_;
  static_assert(kInPlace <= 256, "an in-place index is a byte");
};

SENTINEL_RAW_MEMORY_END

// What a search does where there is not the memory to keep more errors than `reached` holds:
// it walks from `root` again, depth first, with no memory but a fixed array on its stack, and
// asks each error it comes to that `reached` does not hold. Exact, and slower: an error reached
// by several paths is walked once for each (see "How matching searches" in sentinel_errors.h).
// In search_heap.cpp.
[[nodiscard]] SENTINEL_API const ErrorValue* SearchWithoutMemory(const ErrorValue& root,
                                                                 const Question& question,
                                                                 const Reached& reached) noexcept;

// The search below a chain of errors that each wrap one error, all of them asked already: `chain`,
// the examined error first and the chain's last error last, with at least those between that a
// loop can come back to, and the list of the last one, `last_list`, which is walked first. Kept out
// of line, with the table that it needs, so that a search that stays within a short chain never
// sets up that table.
SENTINEL_INTERNAL_NOINLINE constexpr const ErrorValue* SearchBelowChain(
    std::span<const ErrorValue* const> chain, std::span<const ErrorRef> last_list,
    const Question& question) noexcept {
  Reached reached{chain};
  for (std::size_t next = chain.size() - 1; next < reached.Count(); ++next) {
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
        return SearchWithoutMemory(*chain.front(), question, reached);
      }
      if (outcome == Reached::Outcome::kFirst && question.Ask(*wrapped)) {
        return &*wrapped;
      }
    }
  }
  return nullptr;
}

// The search past a short chain, full, whose errors past the first `may_loop_back` a loop cannot
// come back to, and whose last error's list holds one error: the chain is followed on
// through kinds that wrap only older errors, and nothing past its last error of another kind can
// be reached again, so only the last error is kept, in the chain's last place, until an error of
// another kind, from which the table keeps them all. A loop here is made only by kinds that
// declare falsely that they wrap only older errors, and is found as Brent's method finds one: by
// an error marked at steps that double, at the cost of asking a few of its errors twice. Out of
// line, so that the search of a short chain stays small.
template <std::derived_from<Question> Asked, std::size_t kShortChain>
SENTINEL_INTERNAL_NOINLINE constexpr const ErrorValue* SearchPastShortChain(
    std::array<const ErrorValue*, kShortChain>& chain, std::size_t may_loop_back,
    const Asked& question) noexcept {
  const ErrorValue* loop_mark = chain.back();
  std::span<const ErrorRef> list = chain.back()->Wrapped();
  std::size_t loop_period = 1;
  std::size_t steps = 0;
  while (list.size() == 1) {
    if (!list.front()) {
      return nullptr;
    }
    const ErrorValue& next = *list.front();
    const ErrorKindInfo& kind = next.KindInfo();
    if (!kind.wraps_only_older) {
      break;
    }
    for (std::size_t i = 0; i < may_loop_back; ++i) {
      if (chain[i] == &next) {
        return nullptr;
      }
    }
    if (&next == loop_mark) {
      return nullptr;
    }
    if (question.Ask(next)) {
      return &next;
    }
    if (kind.matches_wrapped == nullptr) {
      return nullptr;
    }
    chain.back() = &next;
    if (++steps == loop_period) {
      loop_mark = &next;
      loop_period *= 2;
      steps = 0;
    }
    list = next.Wrapped();
  }
  if (list.empty()) {
    return nullptr;
  }
  return SearchBelowChain(chain, list, question);
}

// The first error below `err` that `question` says yes to, nearest first, or null. `err` itself
// is not asked. Each error is asked when it is first reached, and its list is walked when its
// turn in the queue comes: so every list is walked once, and the errors are reached through the
// fewest wraps. Where there is not the memory to keep what it reaches beyond kInPlace errors, the
// search ends there, and gives null.
//
// Most errors wrap one error, which wraps one or none in turn: such a chain is followed without
// a table of the errors reached, and with `question` asked directly rather than through its
// interface.
//
// A loop in the chain comes back to an error already in it. Since an error of a kind that wraps
// only older errors (ErrorKindInfo::wraps_only_older) leads only to errors made before it, every
// loop passes an error of another kind, and comes back to the chain no later than the last such
// error: so each error reached is looked for only that far, which for a chain of the library's
// wraps is nowhere at all. Past a short chain, a chain of such kinds is followed to its end
// however long it is, and the table is set up only where it ends in a list of several errors or
// comes to an error of another kind.
template <std::derived_from<Question> Asked>
SENTINEL_INTERNAL_INLINE_WHEN_OPTIMISED constexpr const ErrorValue* SearchWrapped(
    const ErrorValue& err, const Asked& question) noexcept {
  constexpr std::size_t kShortChain = 8;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): written as the chain grows
  std::array<const ErrorValue*, kShortChain> chain;
  chain[0] = &err;
  std::size_t length = 1;
  // The errors of the chain that a loop can come back to: those up to its last error of a kind
  // that may wrap newer ones.
  std::size_t may_loop_back = err.KindInfo().wraps_only_older ? 0 : 1;
  std::span<const ErrorRef> list = err.Wrapped();
  while (list.size() == 1 && length < chain.size()) {
    if (!list.front()) {
      return nullptr;
    }
    const ErrorValue& next = *list.front();
    for (std::size_t i = 0; i < may_loop_back; ++i) {
      if (chain[i] == &next) {
        return nullptr;  // a loop: nothing new lies below
      }
    }
    if (question.Ask(next)) {
      return &next;
    }
    const ErrorKindInfo& kind = next.KindInfo();
    if (kind.matches_wrapped == nullptr) {
      return nullptr;
    }
    chain[length++] = &next;
    if (!kind.wraps_only_older) {
      may_loop_back = length;
    }
    list = next.Wrapped();
  }
  if (list.size() == 1 && may_loop_back < chain.size()) {
    return SearchPastShortChain(chain, may_loop_back, question);
  }
  if (list.empty()) {
    return nullptr;
  }
  return SearchBelowChain(std::span(chain).first(length), list, question);
}

// The question that Matches() asks of each error it reaches: rules 2 and 3. Only a target of a
// kind equal to itself alone can be reached by an error that matches it by being it, and no
// other rule: a search for any other target makes no such test.
template <bool kTargetEqualByIdentity>
class MatchesTarget final : public Question {
 public:
  constexpr explicit MatchesTarget(const ErrorValue& target) noexcept : target_(target) {}
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    if constexpr (kTargetEqualByIdentity) {
      return MatchesAt(err, target_);
    } else {
      return CanMatchHere(err.KindInfo()) && MatchesHere(err, target_);
    }
  }

 private:
  const ErrorValue& target_;
};

constexpr bool MatchesWrapped(const ErrorValue& err, const ErrorValue& target) noexcept {
  if (target.KindInfo().equality == Equality::kByIdentity) {
    return SearchWrapped(err, MatchesTarget<true>{target}) != nullptr;
  }
  return SearchWrapped(err, MatchesTarget<false>{target}) != nullptr;
}

// The question that Find<Kind>() asks of each error it reaches.
template <class Kind>
class OfKind final : public Question {
 public:
  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    return IsOfKind<Kind>(err);
  }
  [[nodiscard]] constexpr bool WantsNearest() const noexcept override { return true; }
};

// The nearest error of kind Kind below `err`, for Find(): out of line, so that the caller's code
// stays small and the search's own is laid out for the search alone.
template <class Kind>
SENTINEL_INTERNAL_NOINLINE constexpr const ErrorValue* FindBelow(const ErrorValue& err) noexcept {
  return SearchWrapped(err, OfKind<Kind>{});
}

// The question that FirstMatch() asks of each error it reaches: which of the targets before the
// first found so far it matches. The search ends when the first target is found.
class FirstOfTargets final : public Question {
 public:
  constexpr explicit FirstOfTargets(std::span<const ErrorRef> targets) noexcept
      : targets_(targets), found_(targets.size()) {}

  [[nodiscard]] constexpr bool Ask(const ErrorValue& err) const noexcept override {
    const ErrorKindInfo& kind = err.KindInfo();
    if (CanMatchHere(kind)) {
      for (std::size_t i = 0; i < found_; ++i) {
        if (targets_[i] && MatchesHere(err, *targets_[i])) {
          found_ = i;
          break;
        }
      }
    } else if (kind.equality == Equality::kByIdentity && HasTargetEqualByIdentity()) {
      for (std::size_t i = 0; i < found_; ++i) {
        if (AddressOf(targets_[i]) == &err) {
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
  // Whether a target is of a kind whose values are equal to themselves alone, which an error of
  // that kind can only be matched by being: looked for the first time it is needed, since most
  // searches through the library's wraps are for constants.
  [[nodiscard]] constexpr bool HasTargetEqualByIdentity() const noexcept {
    if (identity_targets_ == Known::kNotYet) {
      identity_targets_ = Known::kNo;
      for (const ErrorRef target : targets_) {
        if (target && target->KindInfo().equality == Equality::kByIdentity) {
          identity_targets_ = Known::kYes;
        }
      }
    }
    return identity_targets_ == Known::kYes;
  }

  enum class Known : unsigned char { kNotYet, kNo, kYes };
  std::span<const ErrorRef> targets_;
  mutable std::size_t found_;  // the first target matched so far, or past the last
  mutable Known identity_targets_ = Known::kNotYet;
};

// Matches() for two errors, neither empty, of any kinds. Kept out of line, so that what
// Matches() decides inline stays small.
SENTINEL_INTERNAL_NOINLINE constexpr bool MatchesAnyKind(const ErrorValue& err,
                                                         const ErrorValue& target) noexcept {
  if (MatchesAt(err, target)) {
    return true;
  }
  const auto matches_wrapped = err.KindInfo().matches_wrapped;
  return matches_wrapped != nullptr && matches_wrapped(err, target);
}

}  // namespace internal
}  // namespace v1
}  // namespace sentinel

#endif  // SENTINEL_ERRORS_INTERNAL_SEARCH_H_
