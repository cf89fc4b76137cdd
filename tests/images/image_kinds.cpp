#include "image_kinds.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "same_named_kind.h"
#include "test_kinds.h"
#include "versioned_kinds.h"

namespace image_kinds {

namespace {

// "Wrong ID", written into storage of the library's own at run time.
std::string_view RunTimeWrongId() noexcept {
  // Static, because the returned view points into it. It has exactly the 8 characters of the text
  // and no closing zero, so the length must travel with the view.
  static std::array<char, 8> text{};
  constexpr std::string_view kText = "Wrong ID";
  for (std::size_t i = 0; i < kText.size(); ++i) {
    text.at(i) = kText[i];
  }
  return {text.data(), text.size()};
}

}  // namespace

const sentinel::ErrorValue& ErrId() noexcept { return sentinel::ErrId; }
const sentinel::ErrorValue& ErrTest() noexcept { return sentinel::ErrTest; }

const sentinel::ErrorValue& MadeAtRunTime() noexcept {
  static const sentinel::SentinelError made{RunTimeWrongId()};
  return made;
}

const sentinel::ErrorValue& Coded7() noexcept {
  // Made while compiling, so its record of the kind is this library's; a constructor run later
  // might be bound to the program's copy.
  static constexpr test_kinds::Coded kCoded{7};
  return kCoded;
}

const sentinel::ErrorValue& NotFound() noexcept {
  static constexpr test_kinds::UserNotFound kNotFound{};
  return kNotFound;
}

const sentinel::ErrorValue& SameNamed() noexcept { return kSameNamed; }

const sentinel::ErrorValue& UnscopedSeven() noexcept {
  static constexpr Unscoped kUnscoped{7};
  return kUnscoped;
}

const sentinel::ErrorValue& StoreNotFound() noexcept {
  static constexpr store::v1::NotFound kNotFound{7};
  return kNotFound;
}

const sentinel::ErrorValue& BoxedText() noexcept {
  // Holds a std::string, so it is built on the first call, once, even if threads race to it.
  static const app::Boxed<std::string> boxed{"Wrong ID"};
  return boxed;
}

const sentinel::ErrorValue& BoxedNumbers() noexcept {
  static const app::Boxed<std::vector<int>> boxed{{1, 2, 3}};
  return boxed;
}

const sentinel::ErrorValue& ParseFailed() noexcept {
  static const app::ParseNumberFailed failed{7};
  return failed;
}

sentinel::Error MadeInLibrary() { return sentinel::MakeError<test_kinds::Coded>(9); }

sentinel::Error WrappedInLibrary(sentinel::Error cause) {
  // Moving hands over the parameter's reference to the cause instead of adding another.
  return sentinel::Wrap(std::move(cause), "in the library");
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): taken, and dropped, here
void DroppedInLibrary(sentinel::Error err) noexcept { static_cast<void>(err); }

sentinel::internal::Owner::Destroyer LibraryDestroyerOfCoded() noexcept {
  return &sentinel::internal::Destroy<test_kinds::Coded>;
}

bool HasTypeInformation() noexcept { return sentinel::internal::TypeInfo<int>() != nullptr; }

bool SpelledByGcc() noexcept { return sentinel::internal::kNameStart != std::string_view::npos; }

bool MatchesInLibrary(sentinel::ErrorRef err, sentinel::ErrorRef target) noexcept {
  return sentinel::Matches(err, target);
}

int FindCodeInLibrary(sentinel::ErrorRef err) noexcept {
  const auto* coded = sentinel::Find<test_kinds::Coded>(err);
  // A Coded whose code is -1 would look the same as none found.
  return coded != nullptr ? coded->Code() : -1;
}

}  // namespace image_kinds
